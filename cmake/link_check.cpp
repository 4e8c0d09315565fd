// The program of a layer's link check (tamrel_check_links in src/CMakeLists.txt): it is linked,
// never run.
int main() { return 0; }

// What a reader of a PDF finds in it, through poppler-utils as a user would run them: the text
// of its pages, its page count, the pictures it holds, page one rendered. Not on Windows, where
// programs are not run from the tests.
#pragma once

#include "run_program.hpp"

#include <string>

namespace testsupport {

// The text of pages `first` to `last` (0: to the end) as laid out on the page, so that a table's
// row reads as one line, with every run of white space one space, so that a sentence wrapped
// over lines reads whole.
inline std::string pdf_text(const std::string& pdf, int first = 1, int last = 0) {
    std::vector<std::string> args = {"-f", std::to_string(first)};
    if (last > 0)
        args.insert(args.end(), {"-l", std::to_string(last)});
    args.insert(args.end(), {"-layout", "-enc", "UTF-8", pdf, "-"});
    const ProgramRun run = run_program("/usr/bin/pdftotext", args);
    std::string text;
    for (const char c : run.output) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (!space)
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    return text;
}

// The number of pages pdfinfo finds, or 0 when it cannot read the file.
inline int pdf_pages(const std::string& pdf) {
    const ProgramRun run = run_program("/usr/bin/pdfinfo", {pdf});
    const std::size_t at = run.output.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(run.output.substr(at + 6));
}

// The lines of `pdfimages -list` after its two heading lines: one per picture in the file.
inline int pdf_pictures(const std::string& pdf) {
    const ProgramRun run = run_program("/usr/bin/pdfimages", {"-list", pdf});
    int lines = 0;
    for (const char c : run.output)
        lines += c == '\n';
    return lines - 2;
}

// Renders page one as `png_base`.png at 50 dots per inch; true when pdftoppm succeeded.
inline bool render_first_page(const std::string& pdf, const std::string& png_base) {
    return run_program("/usr/bin/pdftoppm",
                       {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, png_base})
               .status == 0;
}

} // namespace testsupport

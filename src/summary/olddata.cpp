// Per-second rows of a session converted from the suite's older summary form.
#include "summary/sumfile.hpp"

#include <iostream>

namespace summary {

// Rows alternate between an entry and a 10-second gap, so n entries give 2n - 1 rows. Two entries
// of length 20 start rows at seconds 0, 20 (gap) and 30.
std::vector<std::vector<double>> make_data(OldSession& fobj, int prt) {
    std::vector<std::vector<double>> rows;
    std::vector<double> pending;
    double elapsed = 0; // seconds before the next row: its second value
    for (const OldPeriodEntry& entry : fobj.perlist) {
        if (prt)
            std::cout << "make_data: " << 3 + entry.pairs.size() << " " << entry.head << " "
                      << entry.length << " " << entry.third << '\n';
        // A gap row waits until another entry follows, so none trails the last one.
        if (!pending.empty())
            rows.push_back(pending);
        std::vector<double> bands;
        for (std::size_t b = 0; b < fobj.bands; ++b)
            bands.push_back(entry.pairs.at(b).second);
        std::vector<double> row = {entry.head, elapsed};
        // Length 20 gives 21 copies of the bands, as both end seconds count.
        for (int i = 0; i <= entry.length; ++i)
            row.insert(row.end(), bands.begin(), bands.end());
        elapsed += entry.length;
        rows.push_back(std::move(row));
        pending = {0, elapsed};
        for (int i = 0; i < 11; ++i)
            pending.insert(pending.end(), bands.begin(), bands.end());
        elapsed += 10;
    }
    fobj.data = rows;
    return rows;
}

} // namespace summary

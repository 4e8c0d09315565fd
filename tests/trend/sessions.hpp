// The engine's figures of hand-made sessions, for the trend's tests: periods and the files that
// gave them.
#pragma once

#include "averaging/averaging.hpp"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A period with measured theta and beta and the given counts. The trend takes the ratio as the
// engine gives it and never works it out from T and B, so each test states it.
inline averaging::PeriodFigures period(int number, double T, double B, double TBR, int samp = 1000,
                                       int artifacts = 0) {
    averaging::PeriodFigures p;
    p.period_number = number;
    p.T = T;
    p.B = B;
    p.TBR = TBR;
    p.samp = samp;
    p.artifacts = artifacts;
    p.admitted = samp - artifacts;
    p.tcnt = p.bcnt = p.admitted;
    return p;
}

// A period whose every frame was an artifact: the engine gives T, B and TBR 0.
inline averaging::PeriodFigures all_artifacts(int number, int samp) {
    averaging::PeriodFigures p;
    p.period_number = number;
    p.samp = p.artifacts = samp;
    return p;
}

inline averaging::FileReport averaged(const std::string& path, const std::string& date,
                                      const std::string& time,
                                      std::vector<averaging::PeriodFigures> periods) {
    averaging::FileReport file;
    file.path = path;
    file.datestring = date;
    file.timestring = time;
    file.lines = {"===========" + path + "  (" + date + ")", "       60 threshold"};
    file.periods = std::move(periods);
    return file;
}

inline averaging::FileReport failed(const std::string& path, averaging::DataStatus status,
                                    std::vector<std::string> lines, const std::string& date = "") {
    averaging::FileReport file;
    file.status = status;
    file.path = path;
    file.datestring = date;
    file.lines = std::move(lines);
    return file;
}

} // namespace testsupport

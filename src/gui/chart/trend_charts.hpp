// The two charts of a course of sessions, on one x axis: the TBR of every period with each
// session's mean and the least-squares line through the means; and the mean theta and beta of
// every period over its artifact share. Built from the course's figures, which come from the
// averaging engine, never from the report's text.
#pragma once

#include "gui/chart/chart.hpp"
#include "trend/trend.hpp"

namespace gui {

// Point i of every hovered series of both charts is period i of the course, counted over its
// sessions in order, and its tip is that period's hover text.
Chart tbr_chart(const trend::Course& course);
Chart amplitude_chart(const trend::Course& course);

} // namespace gui

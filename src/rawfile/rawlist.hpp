// Raw recording files (.RAW, formats 104 to 110): layout, named header fields, amplitude streams
// and channel samples, control records, dating and information, and the writers.
//
// What the other subsystems call:
//   RawFile::open(path) -> the file opened once, read-only: field(name), ampl(stream), and in()
//       for every reader below that takes a stream.
//   rawheaderfield(in, "SUBSET") / (in, "FORMATSTRING")  -> optional FieldValue (number or text);
//       field_number() / field_text() take the value out.
//   rawreadamplvalues(in, stream) -> std::vector<double> microvolts, one per frame (empty on
//       failure); rawreadampl(in, stream) -> optional AmplBlock {bytes, count} for callers that
//       convert each stored i16 as they use it (value x 0.01).
//   rawdate(path) -> optional "YYYY-MM-DD HH:MM { m:ss}"; rawdatefromstring(bytes) -> optional
//       "YYYY-MM-DD HH:MM".
#pragma once

#include "rawfile/chain.hpp"
#include "rawfile/controlrecords.hpp"
#include "rawfile/dating.hpp"
#include "rawfile/headerfield.hpp"
#include "rawfile/info.hpp"
#include "rawfile/layout.hpp"
#include "rawfile/rawfile.hpp"
#include "rawfile/streams.hpp"
#include "rawfile/writers.hpp"

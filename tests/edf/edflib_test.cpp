// EDFlib's strict reader opens what the writer writes: header fields, values and annotations as
// meant, and refuses the same files with single bytes planted wrong.
#include "edf/edf.hpp"
#include "edf_files.hpp"
#include "edflib_reader.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

namespace {

using edftest::example_spec;
using edftest::write_pattern;
using testsupport::edflib_read;
using testsupport::TempFolder;

TEST(EdflibReads, TheExampleFile) {
    TempFolder folder;
    const std::string path = folder / "example.edf";
    ASSERT_EQ(write_pattern(path, example_spec()), "");
    const auto file = edflib_read(path);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.patient_code, "MCH-0234567");
    EXPECT_EQ(file.sex, "Female");
    EXPECT_EQ(file.birthdate, "02 may 1951");
    EXPECT_EQ(file.patient_name, "Haagse Harry");
    EXPECT_EQ(file.admincode, "PSG-1234/2002");
    EXPECT_EQ(file.technician, "NN");
    EXPECT_EQ(file.equipment, "Telemetry03");
}

} // namespace

// The small dialog of "Export (BIDS)": the subject label, the power line's frequency and
// whether the dataset is de-identified.
#pragma once

#include "bids/dataset.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace gui {

// The choices of the line frequency, in the order the list shows them.
inline constexpr const char* LINE_50 = "50 Hz";
inline constexpr const char* LINE_60 = "60 Hz";
inline constexpr const char* LINE_UNKNOWN = "Not known";

// "Export (BIDS)": the subject label is checked as it is typed (bids::is_label: ASCII letters
// and digits only), and OK is enabled only while it is a valid one; the line frequency starts
// as not known, and de-identification ticked.
class BidsDialog : public QDialog {
  public:
    explicit BidsDialog(QWidget* parent);

    // The options chosen (task and forced threshold left as bids::Options has them).
    bids::Options options() const;

    QLineEdit* subject() const { return subject_; }
    QComboBox* line_frequency() const { return line_; }
    QCheckBox* deidentify() const { return deidentify_; }
    QPushButton* ok() const { return ok_; }

  private:
    void check_subject();

    QLineEdit* subject_ = nullptr;
    QLabel* hint_ = nullptr;
    QComboBox* line_ = nullptr;
    QCheckBox* deidentify_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Shows the dialog over `parent`; the options chosen, or nothing for Cancel or a closed window.
std::optional<bids::Options> ask_bids_options(QWidget* parent);

} // namespace gui

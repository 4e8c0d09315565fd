/*
 * Collects the settings for a BIDS export. Each edit of the subject text runs check_subject, which
 * sets the state of OK and the hint; once the dialog is accepted, ask_bids_options has options()
 * turn the widgets' state into a bids::Options.
 */
#include "gui/app/bids_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace gui {

namespace {

const char* const SUBJECT_HINT = "Letters and digits only (no spaces, \"-\" or \"_\")";

} // namespace

BidsDialog::BidsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Export (BIDS)");
    subject_ = new QLineEdit(this);
    hint_ = new QLabel(SUBJECT_HINT, this);
    line_ = new QComboBox(this);
    line_->addItems({LINE_50, LINE_60, LINE_UNKNOWN});
    // Without this the list would start on its first item, 50 Hz, and a frequency nobody chose
    // would be exported.
    line_->setCurrentText(LINE_UNKNOWN);
    deidentify_ = new QCheckBox("De-identify (no name, code or birth date; dates shifted)", this);
    deidentify_->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow("Subject label (sub-...):", subject_);
    form->addRow("", hint_);
    form->addRow("Power line frequency:", line_);
    form->addRow("", deidentify_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(subject_, &QLineEdit::textChanged, this, &BidsDialog::check_subject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // textChanged has not fired yet, so the initial empty text is checked here; it needs ok_ and
    // hint_ already set.
    check_subject();
}

void BidsDialog::check_subject() {
    const bool valid = bids::is_label(subject_->text().toStdString());
    ok_->setEnabled(valid);
    // The hint turns red while the text typed is not a label, so the user sees why OK is off.
    hint_->setStyleSheet(valid || subject_->text().isEmpty() ? "" : "color: red");
}

// Compares the list's text with the constants that filled it: "60 Hz" gives 60, while "Not known"
// leaves line_frequency at its default.
bids::Options BidsDialog::options() const {
    bids::Options chosen;
    chosen.subject = subject_->text().toStdString();
    if (line_->currentText() == LINE_50)
        chosen.line_frequency = 50;
    else if (line_->currentText() == LINE_60)
        chosen.line_frequency = 60;
    chosen.deidentify = deidentify_->isChecked();
    return chosen;
}

std::optional<bids::Options> ask_bids_options(QWidget* parent) {
    BidsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The accepted dialog is hidden but not destroyed, so its widgets can still be read.
    return dialog.options();
}

} // namespace gui

/*
 * Offers protocol classes or layouts as buttons and turns the text of the pressed button back into
 * a code. Both functions collect the button texts, append the caller's cancel text last and pass
 * them to ask_choice; the cancel button and a closed window both end as nothing. Protocol buttons
 * carry names, which ProtocolCode translates back, while layout buttons carry their code in
 * parentheses, which is cut out and matched against the known codes. SetEdict runs before the
 * layouts are filtered, because the search for stages files reads its path from localedict().
 */
#include "gui/clients/layout_dialog.hpp"

#include "clients/clients.hpp"
#include "clients/edict.hpp"
#include "clients/layouts.hpp"
#include "gui/widgets/choice.hpp"
#include "gui/widgets/fixfont.hpp"
#include "gui/widgets/latin1.hpp"
#include "platform/names.hpp"

#include <iostream>

namespace gui {

namespace {

bool has_stages_file(const std::string& protocol, const std::string& stagefile) {
    const std::string path =
        clients::localedict().PROGRAMPATH + "/Preferences/" + protocol + "/" + stagefile;
    return platform::find_path(path).has_value();
}

// The code a button stands for: the text between "(" and the first ")", without spaces.
std::string code_of(const QString& button) {
    // For "(AB) Name" the ")" is at position 3, so two characters are taken from position 1,
    // giving "AB".
    const QString inside = button.mid(1, button.indexOf(')') - 1);
    return bytes_of(inside.trimmed());
}

} // namespace

std::optional<std::string> SelectProtocol(QWidget* root, const QString& message,
                                          const std::optional<QString>& cancel) {
    QStringList buttons;
    for (const std::string_view code : clients::PROTOCOL_CLASSES)
        buttons << latin1(*clients::ProtocolName(code));
    if (cancel)
        buttons << *cancel;
    ChoiceLook look;
    look.position = {0, 60};
    const auto answer = ask_choice(root, "Choosing protocol class", message, buttons, look);
    // Without a cancel text this comparison is false for a pressed button, so just a closed window
    // returns here.
    if (!answer || answer == cancel)
        return std::nullopt;
    return clients::ProtocolCode(bytes_of(*answer));
}

std::optional<std::string> GetLayoutSelection(QWidget* root, const std::string& protocol,
                                              const suite::FolderSettings& settings,
                                              const std::optional<QString>& cancel) {
    clients::SetEdict(settings);
    const auto& entries = clients::layout_list();
    if (entries.empty())
        return std::nullopt;
    const auto texts = clients::layout_button_texts();
    QStringList buttons;
    // Position i means the same layout in the entries, texts and stage files, so filtering must
    // skip a position without shifting the index.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (has_stages_file(protocol, clients::stagefile_list()[i]))
            buttons << latin1(texts[i]);
    if (buttons.isEmpty()) {
        // Nothing to choose from: the first layout, with a trace for the debug window.
        std::cout << entries.front() << "\n";
        return clients::layout_fields(entries.front()).code;
    }
    if (cancel)
        buttons << *cancel;
    const ChoiceLook look{Qt::Vertical, qfont({"Lucida Console", 12}), {50, 50}};
    const auto answer = ask_choice(root, "Choose layout", "Select layout", buttons, look);
    if (!answer || answer == cancel)
        return std::nullopt;
    const std::string code = code_of(*answer);
    for (const auto& known : clients::GetLayoutCode(clients::ALL_LAYOUTS))
        if (known == code)
            return known;
    return clients::GetLayoutCode(0);
}

} // namespace gui

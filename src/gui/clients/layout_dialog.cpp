#include "gui/clients/layout_dialog.hpp"

#include "clients/clients.hpp"
#include "clients/edict.hpp"
#include "clients/layouts.hpp"
#include "gui/widgets/choice.hpp"
#include "gui/widgets/fixfont.hpp"
#include "gui/widgets/latin1.hpp"
#include "platform/names.hpp"

#include <iostream>

namespace clients {

namespace {

using ui::latin1;

bool has_stages_file(const std::string& protocol, const std::string& stagefile) {
    const std::string path =
        localedict().PROGRAMPATH + "/Preferences/" + protocol + "/" + stagefile;
    return platform::find_path(path).has_value();
}

// The code a button stands for: the text between "(" and the first ")", without spaces.
std::string code_of(const QString& button) {
    const QString inside = button.mid(1, button.indexOf(')') - 1);
    return ui::bytes_of(inside.trimmed());
}

} // namespace

std::optional<std::string> SelectProtocol(QWidget* root, const QString& message,
                                          const std::optional<QString>& cancel) {
    QStringList buttons;
    for (const std::string_view code : PROTOCOL_CLASSES)
        buttons << latin1(*ProtocolName(code));
    if (cancel)
        buttons << *cancel;
    ui::ChoiceLook look;
    look.position = {0, 60};
    const auto answer = ui::ask_choice(root, "Choosing protocol class", message, buttons, look);
    if (!answer || answer == cancel)
        return std::nullopt;
    return ProtocolCode(ui::bytes_of(*answer));
}

std::optional<std::string> GetLayoutSelection(QWidget* root, const std::string& protocol,
                                              const suite::FolderSettings& settings,
                                              const std::optional<QString>& cancel) {
    SetEdict(settings);
    const auto& entries = layout_list();
    if (entries.empty())
        return std::nullopt;
    const auto texts = layout_button_texts();
    QStringList buttons;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (has_stages_file(protocol, stagefile_list()[i]))
            buttons << latin1(texts[i]);
    if (buttons.isEmpty()) {
        // Nothing to choose from: the first layout, with a trace for the debug window.
        std::cout << entries.front() << "\n";
        return layout_fields(entries.front()).code;
    }
    if (cancel)
        buttons << *cancel;
    const ui::ChoiceLook look{Qt::Vertical, ui::qfont({"Lucida Console", 12}), {50, 50}};
    const auto answer = ui::ask_choice(root, "Choose layout", "Select layout", buttons, look);
    if (!answer || answer == cancel)
        return std::nullopt;
    const std::string code = code_of(*answer);
    for (const auto& known : GetLayoutCode(ALL_LAYOUTS))
        if (known == code)
            return known;
    return GetLayoutCode(0);
}

} // namespace clients

#include "gui/widgets/command.hpp"

namespace gui {

namespace {

// Changed only on the GUI thread, like every other bound-callback step.
int instance = 100;

} // namespace

Command::Command(const QString& funcname, Func f, QVariantList a, QVariantMap k)
    : func(std::move(f)), args(std::move(a)), kw(std::move(k)),
      name_(QString("%1_%2").arg(funcname).arg(instance++)) {}

void Command::operator()(const QVariantList& more, const QVariantMap& callkw) const {
    QVariantMap merged = callkw;
    for (auto it = kw.begin(); it != kw.end(); ++it)
        merged.insert(it.key(), it.value());
    func(args + more, merged);
}

} // namespace gui

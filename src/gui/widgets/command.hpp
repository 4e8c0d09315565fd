// Bound callbacks: a function with some leading arguments fixed, to hand to a button, an event
// binding or a window-close handler as one callable object.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace gui {

class Command {
  public:
    using Func = std::function<void(const QVariantList& args, const QVariantMap& kw)>;

    // `funcname` is the function's own name; the callback is named "<funcname>_<n>", n from one
    // process-wide counter that starts at 100.
    Command(const QString& funcname, Func func, QVariantList args = {}, QVariantMap kw = {});

    // Calls the function with the stored arguments first and `more` after them; a stored keyword
    // wins over one of the same name given here.
    void operator()(const QVariantList& more = {}, const QVariantMap& kw = {}) const;

    const QString& name() const { return name_; }

    Func func;
    QVariantList args;
    QVariantMap kw;

  private:
    QString name_;
};

} // namespace gui

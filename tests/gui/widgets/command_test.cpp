/*
 * Checks how a Command joins its stored arguments with those of a call, and how its name is
 * numbered. A Recorder stands in for the callback and keeps what the last call passed on.
 */
#include "gui/widgets/command.hpp"

#include <gtest/gtest.h>

using gui::Command;

namespace {

struct Recorder {
    QVariantList args;
    QVariantMap kw;
    int calls = 0;

    Command::Func func() {
        // The callback holds a pointer to this Recorder, which must outlive the Command that calls
        // it.
        return [this](const QVariantList& a, const QVariantMap& k) {
            args = a;
            kw = k;
            ++calls;
        };
    }
};

} // namespace

TEST(Command, LeadingArgumentsComeFirstThenTheCallsOwn) {
    Recorder seen;
    const Command clicker("clicker", seen.func(), {QVariant(7)});
    clicker({QVariant("event")});
    EXPECT_EQ(seen.args, (QVariantList{7, "event"}));
    // The second call gets only the stored 7: arguments of an earlier call are not kept.
    clicker();
    EXPECT_EQ(seen.args, (QVariantList{7}));
    EXPECT_EQ(seen.calls, 2);
}

TEST(Command, StoredKeywordsWinOverTheCallsOwn) {
    Recorder seen;
    const Command cmd("f", seen.func(), {}, {{"geometry", "=800x510+0+25"}, {"a", 1}});
    cmd({}, {{"geometry", "other"}, {"b", 2}});
    const QVariantMap expected{{"geometry", "=800x510+0+25"}, {"a", 1}, {"b", 2}};
    EXPECT_EQ(seen.kw, expected);
}

TEST(Command, EachCallbackIsNumberedOneHigherThanTheOneBefore) {
    Recorder seen;
    const Command first("clicker", seen.func());
    const Command second("reset_size", seen.func());
    // The start is read from the first name, because Commands made earlier in the same process
    // have used up numbers too.
    const int n = first.name().section('_', -1).toInt();
    EXPECT_EQ(first.name(), QString("clicker_%1").arg(n));
    EXPECT_EQ(second.name(), QString("reset_size_%1").arg(n + 1));
}

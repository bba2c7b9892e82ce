/*
 * Checks a line store against a plain string list that takes the same edits, and checks that
 * copies of the store keep their lines when the original is edited afterwards. The random test
 * changes the list and the store side by side and compares their sizes after each step, with the
 * whole contents compared at intervals and at the end. The second test covers equality, both for
 * stores that share chunks and for equal lines reached by different edits, and the splitting and
 * joining of text.
 */
#include "designer/codeeditor/LineStore.h"
#include "tests/designer/codeeditor/EditState.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Random edits of a long text, done on the store and on a plain list side by
// side; every tenth state is kept as a copy, which later edits must not
// reach.
TEST(LineStoreTest, EditsAgreeWithAPlainListAndNeverReachCopies)
{
    // The fixed seed makes a failing step come back on the next run.
    std::mt19937 random(20260517);
    QStringList plain;
    for (int i = 0; i < 3000; ++i)
        plain << QStringLiteral("line %1").arg(i);
    LineStore store = editstate::storeOf(plain);
    std::vector<std::pair<LineStore, QStringList>> copies;
    int nextName = 0;
    // The upper bound is excluded, so below must be at least 1; callers that may meet an empty
    // range pass one more.
    auto const pick = [&random](qsizetype below) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, below - 1)(random));
    };

    for (int step = 0; step < 4000; ++step) {
        int const kind = int(pick(10));
        if (kind < 4 && !plain.isEmpty()) {
            qsizetype const at = pick(plain.size());
            QString const text = QStringLiteral("set %1").arg(nextName++);
            store.set(at, text);
            plain[at] = text;
        } else {
            // Replace a run (often empty, sometimes long) by a few lines or
            // many.
            qsizetype const first = pick(plain.size() + 1);
            // Ten lines and first 8 give room 3, so the count is 0, 1 or 2 and the run cannot pass
            // the end.
            qsizetype const room = plain.size() - first + 1;
            qsizetype const count = kind == 9 ? pick(room) : pick(std::min<qsizetype>(3, room));
            qsizetype const inserted = kind == 8 ? pick(600) : pick(4);
            std::vector<QString> lines;
            for (qsizetype i = 0; i < inserted; ++i)
                lines.push_back(QStringLiteral("new %1").arg(nextName++));
            plain.remove(first, count);
            for (qsizetype i = 0; i < inserted; ++i)
                plain.insert(first + i, lines[std::size_t(i)]);
            // The lines are moved away here, so the plain list has to take its copies first.
            store.replace(first, count, std::move(lines));
        }
        ASSERT_EQ(store.size(), plain.size());
        if (step % 10 == 0)
            copies.emplace_back(store, plain);
        if (step % 97 == 0) {
            ASSERT_EQ(editstate::linesOf(store), plain) << "step " << step;
            for (qsizetype i = 0; i < plain.size(); i += 37)
                ASSERT_EQ(store.at(i), plain[i]);
        }
    }
    EXPECT_EQ(editstate::linesOf(store), plain);
    for (auto const& [copy, lines] : copies)
        ASSERT_EQ(editstate::linesOf(copy), lines);
}

TEST(LineStoreTest, EqualityIsExactWhetherOrNotChunksAreShared)
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    LineStore const original = editstate::storeOf(lines);
    LineStore copy = original;
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(editstate::storeOf(lines) == original);

    copy.set(500, QStringLiteral("line 500"));
    EXPECT_FALSE(copy == original);
    copy.set(500, QStringLiteral("Line 500"));
    EXPECT_TRUE(copy == original);

    // The same lines cut into other chunks.
    LineStore moved = original;
    moved.replace(0, 1, {});
    moved.replace(0, 0, {QStringLiteral("Line 0")});
    EXPECT_TRUE(moved == original);
    // The size goes from 1000 to 1001 by an empty last line, which has to count as a difference.
    moved.replace(999, 1, {QStringLiteral("Line 999"), QString()});
    EXPECT_FALSE(moved == original);

    EXPECT_EQ(LineStore::fromText(QString()).size(), 1);
    EXPECT_EQ(LineStore::fromText(QStringLiteral("a\n\nb\n")).joined(), QStringLiteral("a\n\nb\n"));
}

} // namespace

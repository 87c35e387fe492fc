// The store of a result list's entries: every entry reads back as appended, across the blocks of
// text and of rows, through long labels that get blocks of their own, and when a cleared store
// serves again with more or fewer entries than before; a cleared store's memory serves the next
// entries, and what they do not use goes back when the store is told.

#include "EntryStore.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// The n-th entry of a series: codes and labels of many lengths, now and then a label longer
// than a shared block takes, an empty category or an empty code.
struct Made {
    std::string Category;
    std::string Code;
    std::string Label;
};

Made MakeEntry(int series, int n) {
    Made made;
    made.Category = n % 97 == 0 ? "" : std::string(1, n % 5 == 0 ? 'A' : 'C');
    made.Code = n % 31 == 0 ? "" : "K" + std::to_string(series) + "." + std::to_string(n);
    const std::size_t length = n % 4099 == 0 ? 100'000 + n % 7 : static_cast<std::size_t>(n % 300);
    made.Label.assign(length, static_cast<char>('a' + (n + series) % 26));
    if (!made.Label.empty()) {
        made.Label.back() = '\xE9';
    }
    return made;
}

void Fill(EntryStore& store, int series, int count) {
    for (int n = 0; n < count; ++n) {
        const Made made = MakeEntry(series, n);
        store.Append({made.Category, made.Code, made.Label});
    }
}

// The first entry that does not read back, or -1.
int FirstWrong(const EntryStore& store, int series, int count) {
    if (store.Size() != static_cast<std::size_t>(count)) {
        return count;
    }
    for (int n = 0; n < count; ++n) {
        const Made made = MakeEntry(series, n);
        const char category = made.Category.empty() ? ' ' : made.Category.front();
        if (store.Category(n) != category || store.Code(n) != made.Code ||
            store.Label(n) != made.Label) {
            return n;
        }
    }
    return -1;
}

} // namespace

class EntryStoreTest : public QObject {
    Q_OBJECT

private slots:
    void readsBackWhatWasAppended_data();
    void readsBackWhatWasAppended();
    void clearedMemoryServesTheNextEntries();
    void unusedMemoryGoesBackWhenTold();
};

void EntryStoreTest::readsBackWhatWasAppended_data() {
    QTest::addColumn<std::vector<int>>("counts"); // entries of each fill, cleared in between
    QTest::addColumn<bool>("releaseBetween");
    QTest::newRow("empty") << std::vector<int>{0} << false;
    QTest::newRow("one") << std::vector<int>{1} << false;
    // The rows' blocks end after 1024, 3072, 7168... rows.
    QTest::newRow("first_row_block_full") << std::vector<int>{1024} << false;
    QTest::newRow("second_row_block_begun") << std::vector<int>{1025} << false;
    QTest::newRow("many_blocks") << std::vector<int>{150'000} << false;
    QTest::newRow("fewer_after_clear") << std::vector<int>{150'000, 20'000, 0, 3} << false;
    QTest::newRow("more_after_clear") << std::vector<int>{5000, 150'000} << false;
    QTest::newRow("released_then_more") << std::vector<int>{150'000, 10, 150'001} << true;
}

void EntryStoreTest::readsBackWhatWasAppended() {
    QFETCH(std::vector<int>, counts);
    QFETCH(bool, releaseBetween);
    EntryStore store;
    for (std::size_t series = 0; series < counts.size(); ++series) {
        store.Clear();
        QCOMPARE(store.Size(), 0u);
        const int s = static_cast<int>(series);
        Fill(store, s, counts[series]);
        QCOMPARE(FirstWrong(store, s, counts[series]), -1);
        if (releaseBetween) {
            store.ReleaseUnused();
            QCOMPARE(FirstWrong(store, s, counts[series]), -1);
        }
    }
}

// A new search fills the memory of the last one instead of asking the system for more.
void EntryStoreTest::clearedMemoryServesTheNextEntries() {
    EntryStore store;
    Fill(store, 0, 150'000);
    const std::size_t held = store.HeldBytes();
    const char* first = store.Label(1).data(); // entry 0 is long: a block of its own
    store.Clear();
    QVERIFY(store.HeldBytes() > held / 2);
    Fill(store, 1, 150'000);
    QCOMPARE(FirstWrong(store, 1, 150'000), -1);
    QCOMPARE(store.Label(1).data(), first);
    QCOMPARE(store.HeldBytes(), held);
}

// A short list after a long one keeps only about what it uses, once the search is over.
void EntryStoreTest::unusedMemoryGoesBackWhenTold() {
    EntryStore store;
    Fill(store, 0, 150'000);
    const std::size_t held = store.HeldBytes();
    store.Clear();
    Fill(store, 1, 10);
    store.ReleaseUnused();
    QVERIFY2(store.HeldBytes() < held / 10,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(store.HeldBytes()).arg(held)));
    QCOMPARE(FirstWrong(store, 1, 10), -1);
    store.Clear();
    store.ReleaseUnused();
    QVERIFY(store.HeldBytes() < held / 10);
}

QTEST_GUILESS_MAIN(EntryStoreTest)
#include "EntryStoreTest.moc"

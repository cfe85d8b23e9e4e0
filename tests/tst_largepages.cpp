// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which mappings a NewMappingsInLargePages scope advises: the heap's new
// large blocks made while it lives, and never a mapping that was there
// before it.

#include "platform/largebuffer.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t blockSize = 64 * 1024 * 1024;

struct FreeDeleter
{
    void operator()(void* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<char, FreeDeleter>;

HeapBlock largeHeapBlock()
{
    return HeapBlock(static_cast<char*>(std::malloc(blockSize)));
}

// The kernel's flags for the mapping that holds the address, from smaps;
// empty when no mapping holds it.
QByteArrayList mappingFlags(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    // The file reports no size, so it is read whole rather than to its end.
    const QByteArrayList lines = smaps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // A mapping's first line starts with its range, "start-end".
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        bool startOk = false;
        bool endOk = false;
        const quintptr start = dash > 0 ? line.left(dash).toULongLong(&startOk, 16) : 0;
        const quintptr end = space > dash ? line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16) : 0;
        if (startOk && endOk) {
            inside = start <= at && at < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).simplified().split(' ');
        }
    }
    return {};
}

} // namespace

class TestLargePages : public QObject
{
    Q_OBJECT

private slots:
    void onlyNewMappingsAreAdvised();
};

void TestLargePages::onlyNewMappingsAreAdvised()
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("the kernel has no large pages to advise");

    const HeapBlock before = largeHeapBlock();
    HeapBlock during;
    {
        const platform::NewMappingsInLargePages largePages;
        during = largeHeapBlock();
    }
    const HeapBlock after = largeHeapBlock();
    QVERIFY(before && during && after);

    QVERIFY(mappingFlags(during.get()).contains("hg"));
    QVERIFY(!mappingFlags(before.get()).isEmpty());
    QVERIFY(!mappingFlags(before.get()).contains("hg"));
    QVERIFY(!mappingFlags(after.get()).contains("hg"));
}

QTEST_GUILESS_MAIN(TestLargePages)
#include "tst_largepages.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processhardening.h"
#include "vault/passphrasecustody.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The bytes as they lie in memory, two for each code unit and without a terminating NUL, so that
// the result can be searched for in a block.
QByteArray utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
}

// A copy of the block as it is at this moment, encrypted or clear, which stays the same when the
// block changes.
QByteArray blockBytes(const PassphraseCustody& custody)
{
    return QByteArray(reinterpret_cast<const char*>(custody.buffer()), custody.bufferSize());
}

// Reads memory through the kernel, so that memory this process has released
// (which stays mapped inside the secure-heap arena) can be inspected.
QByteArray readOwnMemory(quintptr address, qsizetype size)
{
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    // The file offset is the address itself. An unmapped address makes pread fail instead of
    // crashing the test.
    const ssize_t read =
        ::pread(memory, bytes.data(), static_cast<size_t>(size), static_cast<off_t>(address));
    ::close(memory);
    // A failed or short read gives an empty array. Callers that check for the absence of text must
    // compare the size first, since an empty array contains no text.
    return read == size ? bytes : QByteArray();
}

struct Mapping
{
    bool found = false;
    qint64 lockedKb = 0;
    QList<QByteArray> flags;
};

// The /proc/self/smaps entry of the mapping that holds the address.
Mapping mappingContaining(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const quintptr target = reinterpret_cast<quintptr>(address);
    Mapping mapping;
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // Header lines start with a range such as 7f00-8000, the lines below them with a name
        // ending in a colon. The empty piece after the last newline is neither, and the size check
        // skips it.
        const QByteArray first = line.left(line.indexOf(' '));
        if (!first.endsWith(':')) { // "start-end perms offset device inode path"
            const QList<QByteArray> range = first.split('-');
            if (range.size() != 2)
                continue;
            // The end is exclusive: 7fff lies in 7f00-8000, 8000 does not. Each header sets this
            // anew, so the values of later mappings are not taken.
            inside = range.at(0).toULongLong(nullptr, 16) <= target &&
                     target < range.at(1).toULongLong(nullptr, 16);
            mapping.found = mapping.found || inside;
        } else if (inside && first == "Locked:") {
            // From "Locked:   64 kB" this cuts the name, leaves "64 kB" and takes 64.
            mapping.lockedKb = line.mid(first.size()).simplified().split(' ').value(0).toLongLong();
        } else if (inside && first == "VmFlags:") {
            mapping.flags = line.mid(first.size()).simplified().split(' ');
        }
    }
    return mapping;
}

} // namespace

// setPassphrase leaves the block protected; unprotect makes it readable in place and protect hides
// it again. Some tests also go around the class and ask the kernel about the block's memory and
// mapping, to see what is really there.
class TestPassphraseCustody : public QObject
{
    Q_OBJECT

private slots:
    void keepsPassphraseInRoundedBlock_data();
    void keepsPassphraseInRoundedBlock();
    void blockIsLockedAndKeptOutOfDumps();
    void protectedBlockHidesPassphrase();
    void repeatedCallsDoNotStack();
    void newPassphraseReplacesOld();
    void destructionWipesBlock();
    void failedAllocationLeavesNoBlock();
    void withoutBlock();
    void hardeningMakesProcessNonDumpable();
};

// The block holds the text plus one NUL unit, two bytes each, rounded up to a multiple of 16. With
// 7 units, (7 + 1) * 2 = 16 fits exactly; 8 units take 18 bytes and need 32; 100 units take 202
// and need 208.
void TestPassphraseCustody::keepsPassphraseInRoundedBlock_data()
{
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<int>("codeUnits");
    QTest::addColumn<int>("blockSize");

    QTest::newRow("empty") << QString() << 0 << 16;
    QTest::newRow("1 unit") << QStringLiteral("a") << 1 << 16;
    QTest::newRow("7 units, NUL fills the block") << QStringLiteral("abcdefg") << 7 << 16;
    QTest::newRow("8 units") << QStringLiteral("abcdefgh") << 8 << 32;
    QTest::newRow("15 units") << QStringLiteral("abcdefghijklmno") << 15 << 32;
    QTest::newRow("16 units") << QStringLiteral("abcdefghijklmnop") << 16 << 48;
    QTest::newRow("100 units") << QString(100, QLatin1Char('x')) << 100 << 208;
    // The explicit length of 22 carries the NUL and the text behind it into the QString. Only the
    // 3 units in front of the NUL may end up in the block.
    QTest::newRow("embedded NUL ends it") << QString::fromUtf16(u"abc\0defghijklmnopqrstu", 22) << 3 << 16;
    // Counted in UTF-16 units: not UTF-8 bytes (12), not code points (7).
    QTest::newRow("Cyrillic and a surrogate pair") << QString::fromUtf16(u"ключ\U0001F511") << 6 << 16;
    QTest::newRow("surrogate pair at the boundary") << QString::fromUtf16(u"abcdef\U0001F511") << 8 << 32;
}

void TestPassphraseCustody::keepsPassphraseInRoundedBlock()
{
    QFETCH(QString, passphrase);
    QFETCH(int, codeUnits);
    QFETCH(int, blockSize);

    QCOMPARE(PassphraseCustody::blockSizeFor(codeUnits), quint32(blockSize));

    PassphraseCustody custody;
    QVERIFY(custody.setPassphrase(passphrase));
    QCOMPARE(custody.bufferSize(), quint32(blockSize));

    bool ok = false;
    const char16_t* clear = custody.unprotect(&ok);
    QVERIFY(ok);
    QVERIFY(clear);
    // The whole block is compared, padding included: for 7 units, 14 bytes of text and 2 zero
    // bytes. Text copied from behind an embedded NUL would show up here.
    const QByteArray expected =
        utf16Bytes(passphrase.left(codeUnits)) + QByteArray(blockSize - 2 * codeUnits, '\0');
    QCOMPARE(blockBytes(custody), expected);
    QVERIFY(custody.protect());
}

void TestPassphraseCustody::blockIsLockedAndKeptOutOfDumps()
{
    PassphraseCustody custody;
    QVERIFY(custody.setPassphrase(QStringLiteral("correct horse battery staple")));

    const Mapping mapping = mappingContaining(custody.buffer());
    QVERIFY2(mapping.found, "no mapping holds the block");
    // Either sign of locking is enough: a Locked amount above zero, or the lo flag. The dd flag
    // below marks an area that is left out of core dumps.
    QVERIFY2(mapping.lockedKb > 0 || mapping.flags.contains("lo"), "the block can be swapped out");
    QVERIFY2(mapping.flags.contains("dd"), "the block would be written to a core dump");
}

void TestPassphraseCustody::protectedBlockHidesPassphrase()
{
    const QString passphrase = QStringLiteral("correct horse battery staple");
    PassphraseCustody custody;
    QVERIFY(custody.setPassphrase(passphrase));
    // Taken without a call to protect, so setPassphrase itself must have encrypted the block.
    const QByteArray first = blockBytes(custody);

    bool ok = false;
    custody.unprotect(&ok);
    QVERIFY(ok);
    QVERIFY(custody.protect());
    const QByteArray second = blockBytes(custody);

    // Not even a short stretch of the clear text may show.
    const QByteArray clearStart = utf16Bytes(passphrase.left(4));
    QVERIFY(!first.contains(clearStart));
    QVERIFY(!second.contains(clearStart));
    QCOMPARE(second.size(), first.size());
    // Equal bytes would give away that the passphrase is still the same, so encrypting it again
    // has to give a different result.
    QVERIFY2(first != second, "the same passphrase was protected to the same bytes twice");

    custody.unprotect(&ok);
    QVERIFY(ok);
    QCOMPARE(QString::fromUtf16(custody.buffer()), passphrase);
    QVERIFY(custody.protect());
}

// A protect that follows a failed or repeated unprotect must not encrypt the
// block twice, or the passphrase would come back as ciphertext.
void TestPassphraseCustody::repeatedCallsDoNotStack()
{
    const QString passphrase = QStringLiteral("stacked");
    PassphraseCustody custody;
    QVERIFY(custody.setPassphrase(passphrase));
    // The block is already protected here. This further protect has to succeed and leave a block
    // that one unprotect turns back into the text.
    QVERIFY(custody.protect());
    bool ok = false;
    custody.unprotect(&ok);
    QVERIFY(ok);
    QCOMPARE(QString::fromUtf16(custody.unprotect(&ok)), passphrase);
    QVERIFY(ok);
    QVERIFY(custody.protect());
    QVERIFY(!blockBytes(custody).contains(utf16Bytes(passphrase.left(4))));
    QCOMPARE(QString::fromUtf16(custody.unprotect(&ok)), passphrase);
    QVERIFY(ok);
}

void TestPassphraseCustody::newPassphraseReplacesOld()
{
    const QString oldPassphrase = QStringLiteral("old passphrase, in the clear");
    const QString newPassphrase = QStringLiteral("new one");
    PassphraseCustody custody;
    QVERIFY(custody.setPassphrase(oldPassphrase));
    bool ok = false;
    custody.unprotect(&ok); // replaced while in the clear, the worst moment
    QVERIFY(ok);
    // Noted before the replacement, after which buffer() no longer tells where the old block was.
    const quintptr oldAddress = reinterpret_cast<quintptr>(custody.buffer());
    const qsizetype oldSize = custody.bufferSize();

    QVERIFY(custody.setPassphrase(newPassphrase));
    QCOMPARE(custody.bufferSize(), PassphraseCustody::blockSizeFor(newPassphrase.size()));
    // The new 16-byte block may be placed within the old 64 bytes, so the test looks for the old
    // text and does not expect zeros. The size check keeps a failed read from passing.
    const QByteArray oldMemory = readOwnMemory(oldAddress, oldSize);
    QCOMPARE(oldMemory.size(), oldSize);
    QVERIFY2(!oldMemory.contains(utf16Bytes(oldPassphrase.left(4))), "the old passphrase is still in memory");

    custody.unprotect(&ok);
    QVERIFY(ok);
    QCOMPARE(QString::fromUtf16(custody.buffer()), newPassphrase);
    QVERIFY(custody.protect());
}

void TestPassphraseCustody::destructionWipesBlock()
{
    quintptr address = 0;
    qsizetype size = 0;
    {
        PassphraseCustody custody;
        QVERIFY(custody.setPassphrase(QStringLiteral("wiped at the end")));
        bool ok = false;
        // Left in the clear, so that the text can only have been removed by the destructor.
        custody.unprotect(&ok);
        QVERIFY(ok);
        address = reinterpret_cast<quintptr>(custody.buffer());
        size = custody.bufferSize();
    }
    // Nothing is allocated in between, and the secure heap keeps its own
    // bookkeeping of a freed chunk in the hidden header in front of the block.
    QCOMPARE(readOwnMemory(address, size), QByteArray(size, '\0'));
}

void TestPassphraseCustody::failedAllocationLeavesNoBlock()
{
    PassphraseCustody custody;
    QVERIFY(custody.setPassphrase(QStringLiteral("fits")));

    // Far beyond the locked arena; ordinary heap memory must not stand in.
    QVERIFY(!custody.setPassphrase(QString(4 * 1024 * 1024, QLatin1Char('x'))));
    // A failed call does not keep the earlier passphrase: the block for "fits" is gone too. The
    // protect below then has nothing to do and reports success, and the object can take a new
    // passphrase.
    QVERIFY(!custody.buffer());
    QCOMPARE(custody.bufferSize(), 0u);
    QVERIFY(custody.protect());

    QVERIFY(custody.setPassphrase(QStringLiteral("fits again")));
    bool ok = false;
    custody.unprotect(&ok);
    QVERIFY(ok);
    QCOMPARE(QString::fromUtf16(custody.buffer()), QStringLiteral("fits again"));
    QVERIFY(custody.protect());
}

void TestPassphraseCustody::withoutBlock()
{
    PassphraseCustody custody;
    QVERIFY(custody.protect());
    bool ok = false;
    // Without a block, null comes with ok set to true, so callers have to judge failure by ok and
    // not by the pointer.
    QCOMPARE(custody.unprotect(&ok), nullptr);
    QVERIFY(ok);
    QCOMPARE(custody.bufferSize(), 0u);
}

void TestPassphraseCustody::hardeningMakesProcessNonDumpable()
{
    // In a child, so that this test process stays as it was.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child reports by exit code: 0 hardened, 1 not hardened, 2 not dumpable even before
        // the call. _exit ends it without running the exit handlers copied from the parent or
        // flushing its buffers a second time.
        if (::prctl(PR_GET_DUMPABLE) != 1)
            ::_exit(2);
        platform::hardenProcess();
        rlimit core{};
        // The hard limit has to be 0 as well, or the process could raise the soft one again.
        const bool hardened = ::prctl(PR_GET_DUMPABLE) == 0 && ::getrlimit(RLIMIT_CORE, &core) == 0 &&
                              core.rlim_cur == 0 && core.rlim_max == 0;
        ::_exit(hardened ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("the test process is not dumpable to begin with");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestPassphraseCustody)
#include "tst_passphrasecustody.moc"

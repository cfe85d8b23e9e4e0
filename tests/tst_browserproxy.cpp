// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's proxy as the browser starts it, with the test as the browser
// on its standard streams and as the window on the browser socket: frames
// relayed both ways unchanged, the window's notices passed on unasked, the
// answer for a window that is not there, and the ends of a run.

#include "browser/browsersocket.h"
#include "browser/nativeframe.h"
#include "platform/localsocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int waitMs = 10000;
constexpr std::chrono::milliseconds writeWait{5000};
const QByteArray noFrame = QByteArrayLiteral("<no frame came>");

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray request(const QString& action, const QString& requestId = QString())
{
    QJsonObject object{{QStringLiteral("action"), action},
                       {QStringLiteral("message"), QStringLiteral("c2VhbGVk")},
                       {QStringLiteral("nonce"), QStringLiteral("bm9uY2U=")},
                       {QStringLiteral("clientID"), QStringLiteral("Y2xpZW50")}};
    if (!requestId.isEmpty())
        object.insert(QStringLiteral("requestID"), requestId);
    return json(object);
}

// A frame whose body is `size` bytes of JSON, unlike at every position.
QByteArray bigMessage(qsizetype size)
{
    QByteArray text = "{\"action\":\"get-logins\",\"message\":\"";
    const QByteArray end = "\"}";
    while (text.size() < size - end.size())
        text.append(static_cast<char>('A' + text.size() % 26));
    return text + end;
}

// The window's side of the socket.
class FakeWindow
{
public:
    explicit FakeWindow(const QString& path) : m_path(QFile::encodeName(path).toStdString())
    {
        m_listener = platform::listenLocal(m_path);
    }
    ~FakeWindow() { stop(); }
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    bool listening() const { return m_listener != platform::invalidLocalHandle; }

    // The window goes: its socket file and every connection.
    void stop()
    {
        platform::closeLocal(m_peer);
        m_peer = platform::invalidLocalHandle;
        if (listening()) {
            platform::closeLocal(m_listener);
            platform::removeLocal(m_path);
            m_listener = platform::invalidLocalHandle;
        }
    }

    // The proxy's next connection; one before it is closed.
    bool accept()
    {
        platform::closeLocal(m_peer);
        m_peer = platform::invalidLocalHandle;
        return QTest::qWaitFor(
            [this] {
                m_peer = platform::acceptLocal(m_listener);
                return m_peer != platform::invalidLocalHandle;
            },
            waitMs);
    }
    bool send(const QByteArray& bytes)
    {
        return platform::writeLocal(m_peer, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                    writeWait);
    }

    // The raw bytes of the next `size` that come.
    QByteArray receive(qsizetype size)
    {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                char chunk[65536];
                std::size_t read = 0;
                while (got.size() < size &&
                       platform::readLocal(m_peer, chunk, sizeof chunk, &read) == platform::LocalRead::Data)
                    got.append(chunk, static_cast<qsizetype>(read));
                return got.size() >= size;
            },
            waitMs);
        return got;
    }

    // Whether the proxy hung up, within waitMs.
    bool hungUp()
    {
        return QTest::qWaitFor(
            [this] {
                char byte = 0;
                std::size_t read = 0;
                return platform::readLocal(m_peer, &byte, 1, &read) == platform::LocalRead::Ended;
            },
            waitMs);
    }

    // Whether anything at all came within `ms`.
    bool receivedAnythingWithin(int ms)
    {
        QTest::qWait(ms);
        char byte = 0;
        std::size_t read = 0;
        return platform::readLocal(m_peer, &byte, 1, &read) == platform::LocalRead::Data;
    }

private:
    std::string m_path;
    platform::LocalHandle m_listener = platform::invalidLocalHandle;
    platform::LocalHandle m_peer = platform::invalidLocalHandle;
};

} // namespace

class TestBrowserProxy : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_realRuntime;
    std::unique_ptr<QProcess> m_proxy;
    FrameReader m_fromProxy;

    // Started as Firefox starts it: the manifest's path and the extension's id.
    void startProxy()
    {
        m_proxy = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        m_proxy->setProcessEnvironment(environment);
        m_proxy->setProcessChannelMode(QProcess::SeparateChannels);
        m_proxy->start(QStringLiteral(QUILLMARTE_PROXY),
                       {QDir::home().filePath(QStringLiteral(".mozilla/native-messaging-hosts/"
                                                             "org.keepassxc.keepassxc_browser.json")),
                        QStringLiteral("keepassxc-browser@keepassxc.org")});
        QVERIFY(m_proxy->waitForStarted(waitMs));
        m_fromProxy = FrameReader();
    }

    void toProxy(const QByteArray& bytes)
    {
        QCOMPARE(m_proxy->write(bytes), bytes.size());
        QVERIFY(m_proxy->waitForBytesWritten(waitMs));
    }

    // The next frame on the proxy's standard output; noFrame when none came.
    QByteArray frameFromProxy()
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QByteArray frame;
            if (m_fromProxy.next(frame) == FrameReader::State::Frame)
                return frame;
            if (waited.elapsed() > waitMs)
                return noFrame;
            m_proxy->waitForReadyRead(100);
            const QByteArray got = m_proxy->readAllStandardOutput();
            m_fromProxy.feed(got.constData(), static_cast<std::size_t>(got.size()));
        }
    }

    void expectNotRunningAnswer(const QString& action, const QString& requestId)
    {
        const QJsonObject answer = QJsonDocument::fromJson(frameFromProxy()).object();
        QCOMPARE(answer.value(QStringLiteral("action")).toString(), action);
        QCOMPARE(answer.value(QStringLiteral("errorCode")).toString(), QStringLiteral("1"));
        QCOMPARE(answer.value(QStringLiteral("error")).toString(),
                 QStringLiteral("Quillmarte is not running or the vault is not open."));
        QCOMPARE(answer.value(QStringLiteral("requestID")).toString(), requestId);
        QVERIFY(!answer.contains(QStringLiteral("nonce")));
    }

    int exitCode()
    {
        m_proxy->closeWriteChannel();
        if (!m_proxy->waitForFinished(waitMs))
            return -1;
        return m_proxy->exitStatus() == QProcess::NormalExit ? m_proxy->exitCode() : -2;
    }

private slots:
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        QVERIFY(
            QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_realRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        QCOMPARE(QFileInfo(browserSocketPath()).path(), m_runtime->path());
    }
    void cleanup()
    {
        if (m_proxy) {
            m_proxy->kill();
            m_proxy->waitForFinished(waitMs);
            m_proxy.reset();
        }
        qputenv("XDG_RUNTIME_DIR", m_realRuntime);
        m_runtime.reset();
    }

    // Every frame arrives as it was sent, whatever its size and however the
    // window splits its writes, and a notice nobody asked for comes through
    // before any request.
    void relaysBothWays_data()
    {
        QTest::addColumn<QByteArray>("toWindow");
        QTest::addColumn<QByteArray>("toBrowser");
        QTest::newRow("small") << request(QStringLiteral("get-databasehash"))
                               << json({{QStringLiteral("action"), QStringLiteral("get-databasehash")},
                                        {QStringLiteral("message"), QStringLiteral("YW5zd2Vy")}});
        QTest::newRow("unicode")
            << json({{QStringLiteral("action"), QStringLiteral("get-logins")},
                     {QStringLiteral("url"), QStringLiteral("https://b\u00fccher.example/\u00e4")}})
            << QByteArray("{\"action\":\"get-logins\",\"message\":\"\\u00e4 \xe2\x98\x83\"}");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("200 KiB") << bigMessage(200 * 1024) << bigMessage(300 * 1024);
        QTest::newRow("at the maximum")
            << bigMessage(FrameReader::maximumFrame) << bigMessage(FrameReader::maximumFrame);
    }
    void relaysBothWays()
    {
        QFETCH(QByteArray, toWindow);
        QFETCH(QByteArray, toBrowser);
        FakeWindow window(browserSocketPath());
        QVERIFY(window.listening());
        startProxy();
        QVERIFY(window.accept());

        const QByteArray notice = json({{QStringLiteral("action"), QStringLiteral("database-locked")}});
        QVERIFY(window.send(frameOf(notice)));
        QCOMPARE(frameFromProxy(), notice);

        const QByteArray sent = frameOf(toWindow);
        toProxy(sent);
        QCOMPARE(window.receive(sent.size()), sent);

        // The answer in three writes, the second splitting the length, then
        // a second notice in the same write as the answer's end.
        const QByteArray answer = frameOf(toBrowser);
        const QByteArray second =
            frameOf(json({{QStringLiteral("action"), QStringLiteral("database-unlocked")}}));
        QVERIFY(window.send(answer.left(2)));
        QTest::qWait(20);
        QVERIFY(window.send(answer.mid(2, answer.size() / 2)));
        QTest::qWait(20);
        QVERIFY(window.send(answer.mid(2 + answer.size() / 2) + second));
        QCOMPARE(frameFromProxy(), toBrowser);
        QCOMPARE(frameOf(frameFromProxy()), second);

        QCOMPARE(exitCode(), 0);
        QCOMPARE(m_proxy->readAllStandardError(), QByteArray());
    }

    // Without a window each request is answered, by its action, that
    // Quillmarte is not there; the next request looks again, so a window
    // that comes (or comes back) meanwhile gets it.
    void windowNotThere_data()
    {
        QTest::addColumn<bool>("windowAtStart");
        QTest::newRow("never there") << false;
        QTest::newRow("gone away") << true;
    }
    void windowNotThere()
    {
        QFETCH(bool, windowAtStart);
        auto window = std::make_unique<FakeWindow>(browserSocketPath());
        if (!windowAtStart)
            window->stop();
        startProxy();
        if (windowAtStart) {
            QVERIFY(window->accept());
            window->stop();
        }

        toProxy(frameOf(request(QStringLiteral("get-databasehash"), QStringLiteral("r1"))));
        expectNotRunningAnswer(QStringLiteral("get-databasehash"), QStringLiteral("r1"));
        toProxy(frameOf(request(QStringLiteral("associate"))));
        expectNotRunningAnswer(QStringLiteral("associate"), QString());
        // Not JSON at all: answered still, with no action to name.
        toProxy(frameOf("not json"));
        expectNotRunningAnswer(QString(), QString());

        window = std::make_unique<FakeWindow>(browserSocketPath());
        QVERIFY(window->listening());
        const QByteArray sent = frameOf(request(QStringLiteral("test-associate")));
        toProxy(sent);
        QVERIFY(window->accept());
        QCOMPARE(window->receive(sent.size()), sent);
        const QByteArray answer = json({{QStringLiteral("action"), QStringLiteral("test-associate")}});
        QVERIFY(window->send(frameOf(answer)));
        QCOMPARE(frameFromProxy(), answer);
        QCOMPARE(exitCode(), 0);
    }

    // A length over the maximum gets an error answer and ends the proxy;
    // nothing of it reaches the window.
    void oversizeFrame_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::newRow("window there") << true;
        QTest::newRow("no window") << false;
    }
    void oversizeFrame()
    {
        QFETCH(bool, withWindow);
        FakeWindow window(browserSocketPath());
        if (!withWindow)
            window.stop();
        startProxy();
        if (withWindow)
            QVERIFY(window.accept());

        const quint32 length = FrameReader::maximumFrame + 1;
        QByteArray header(sizeof length, Qt::Uninitialized);
        std::memcpy(header.data(), &length, sizeof length);
        toProxy(header + "{\"action\":\"get-logins\"");
        const QJsonObject answer = QJsonDocument::fromJson(frameFromProxy()).object();
        QVERIFY(!answer.value(QStringLiteral("errorCode")).toString().isEmpty());
        QVERIFY(!answer.value(QStringLiteral("error")).toString().isEmpty());
        QVERIFY(m_proxy->waitForFinished(waitMs));
        QCOMPARE(m_proxy->exitStatus(), QProcess::NormalExit);
        QVERIFY(m_proxy->exitCode() != 0);
        if (withWindow)
            QVERIFY(!window.receivedAnythingWithin(100));
    }

    // A window that breaks the framing is dropped, with nothing of it passed
    // on, and the proxy goes on: the next request connects afresh.
    void windowFrameTooLarge()
    {
        FakeWindow window(browserSocketPath());
        startProxy();
        QVERIFY(window.accept());
        const quint32 length = FrameReader::maximumFrame + 1;
        QByteArray header(sizeof length, Qt::Uninitialized);
        std::memcpy(header.data(), &length, sizeof length);
        QVERIFY(window.send(header + "{}"));
        QVERIFY(window.hungUp());
        QCOMPARE(m_proxy->state(), QProcess::Running);

        const QByteArray sent = frameOf(request(QStringLiteral("get-logins")));
        toProxy(sent);
        QVERIFY(window.accept());
        QCOMPARE(window.receive(sent.size()), sent);
        QCOMPARE(exitCode(), 0);
        QCOMPARE(m_proxy->readAllStandardOutput(), QByteArray());
    }

    // Standard input closed is the browser closing the port: the proxy ends
    // at once and cleanly, even in the middle of a frame, without having
    // started a window of its own.
    void inputClosed_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<QByteArray>("lastBytes");
        QTest::newRow("window there") << true << QByteArray();
        QTest::newRow("no window") << false << QByteArray();
        QTest::newRow("half a frame") << true << frameOf(request(QStringLiteral("get-logins"))).left(9);
    }
    void inputClosed()
    {
        QFETCH(bool, withWindow);
        QFETCH(QByteArray, lastBytes);
        FakeWindow window(browserSocketPath());
        if (!withWindow)
            window.stop();
        startProxy();
        if (withWindow)
            QVERIFY(window.accept());
        if (!lastBytes.isEmpty())
            toProxy(lastBytes);
        QCOMPARE(exitCode(), 0);
        QCOMPARE(m_proxy->readAllStandardOutput(), QByteArray());
        if (!withWindow)
            QVERIFY(!QFileInfo::exists(browserSocketPath()));
    }
};

QTEST_GUILESS_MAIN(TestBrowserProxy)
#include "tst_browserproxy.moc"

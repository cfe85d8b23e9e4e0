// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// quillmarte-proxy: the program a browser starts for the extension's native
// messaging. It passes each frame from the browser on to the window, over
// the window's browser socket, and each frame from the window (answers and
// the notices nobody asked for) back to the browser. It never starts a
// window: with none listening, each request is answered that Quillmarte is
// not running, and the next request tries again. It reads nothing of the
// messages but a request's action, and writes none of them anywhere else.

#include "browser/browsersocket.h"
#include "browser/nativeframe.h"
#include "platform/localsocket.h"
#include "platform/stdiostreams.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr std::chrono::milliseconds connectWait{1000};
// A window busy for a moment (opening a vault, say) still takes a large
// frame; one that takes longer counts as not there.
constexpr std::chrono::milliseconds writeWait{5000};
constexpr std::size_t chunkSize = 64 * 1024;

// The extension's code for "the database is not open", which it shows as
// such; it matches an answer without a nonce to its request by action and
// request id.
const QString notRunningCode = QStringLiteral("1");
const QString unknownErrorCode = QStringLiteral("0");

QByteArray errorAnswer(const QByteArray& request, const QString& code, const QString& text)
{
    const QJsonObject asked = QJsonDocument::fromJson(request).object();
    QJsonObject answer;
    answer.insert(QStringLiteral("action"), asked.value(QStringLiteral("action")).toString());
    answer.insert(QStringLiteral("errorCode"), code);
    answer.insert(QStringLiteral("error"), text);
    const QJsonValue requestId = asked.value(QStringLiteral("requestID"));
    if (requestId.isString())
        answer.insert(QStringLiteral("requestID"), requestId);
    return frameOf(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

class Relay
{
public:
    explicit Relay(std::string socketPath) : m_socketPath(std::move(socketPath)) { connectWindow(); }
    ~Relay() { dropWindow(); }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // 0 when the browser closed standard input, 1 when it broke the rules
    // or could no longer be written to.
    int run()
    {
        for (;;) {
            const platform::StreamsReady ready = platform::waitForInputOrSocket(m_window);
            if (ready.socket && !takeFromWindow())
                return 1;
            if (ready.input) {
                const int ended = takeFromBrowser();
                if (ended >= 0)
                    return ended;
            }
        }
    }

private:
    void connectWindow()
    {
        if (m_window == platform::invalidLocalHandle && !m_socketPath.empty())
            m_window = platform::connectLocal(m_socketPath, connectWait);
    }

    void dropWindow()
    {
        platform::closeLocal(m_window);
        m_window = platform::invalidLocalHandle;
        m_fromWindow = FrameReader();
    }

    // -1 to go on, else the exit status.
    int takeFromBrowser()
    {
        std::size_t got = 0;
        if (!platform::readStandardInput(m_chunk, sizeof m_chunk, &got))
            return 0;
        m_fromBrowser.feed(m_chunk, got);
        QByteArray frame;
        for (;;) {
            switch (m_fromBrowser.next(frame)) {
            case FrameReader::State::NeedMore:
                return -1;
            case FrameReader::State::TooLarge:
                std::fputs("quillmarte-proxy: the browser sent a message over 1 MiB\n", stderr);
                toBrowser(errorAnswer(QByteArray(), unknownErrorCode,
                                      QStringLiteral("The message is larger than Quillmarte accepts.")));
                return 1;
            case FrameReader::State::Frame:
                if (!toWindow(frame) &&
                    !toBrowser(
                        errorAnswer(frame, notRunningCode,
                                    QStringLiteral("Quillmarte is not running or the vault is not open."))))
                    return 1;
                break;
            }
        }
    }

    // False when no window took the frame.
    bool toWindow(const QByteArray& json)
    {
        const QByteArray frame = frameOf(json);
        // A window that went away since the last request may be back: one
        // new connection is tried before giving up.
        for (int attempt = 0; attempt < 2; ++attempt) {
            connectWindow();
            if (m_window == platform::invalidLocalHandle)
                return false;
            if (platform::writeLocal(m_window, frame.constData(), static_cast<std::size_t>(frame.size()),
                                     writeWait))
                return true;
            dropWindow();
        }
        return false;
    }

    bool toBrowser(const QByteArray& frame)
    {
        return platform::writeStandardOutput(frame.constData(), static_cast<std::size_t>(frame.size()));
    }

    // Passes on every whole frame the window sent; false when the browser
    // could not be written to.
    bool takeFromWindow()
    {
        bool ended = false;
        for (;;) {
            std::size_t got = 0;
            const platform::LocalRead read = platform::readLocal(m_window, m_chunk, sizeof m_chunk, &got);
            if (read == platform::LocalRead::Nothing)
                break;
            if (read == platform::LocalRead::Ended) {
                ended = true;
                break;
            }
            m_fromWindow.feed(m_chunk, got);
            if (!passFramesOn())
                return false;
        }
        if (!passFramesOn())
            return false;
        // A window that hung up or broke the framing is dropped; half a
        // frame it left is not passed on.
        if (ended || m_fromWindow.next(m_scratch) == FrameReader::State::TooLarge)
            dropWindow();
        return true;
    }

    bool passFramesOn()
    {
        while (m_fromWindow.next(m_scratch) == FrameReader::State::Frame) {
            if (!toBrowser(frameOf(m_scratch)))
                return false;
        }
        return true;
    }

    std::string m_socketPath;
    platform::LocalHandle m_window = platform::invalidLocalHandle;
    FrameReader m_fromBrowser;
    FrameReader m_fromWindow;
    QByteArray m_scratch;
    char m_chunk[chunkSize];
};

} // namespace

// The browser passes the manifest's path and the extension's id (Firefox) or
// the extension's origin (Chromium); neither changes anything here.
int main(int, char**)
{
    platform::prepareBinaryStandardStreams();
    Relay relay(QFile::encodeName(browserSocketPath()).toStdString());
    return relay.run();
}

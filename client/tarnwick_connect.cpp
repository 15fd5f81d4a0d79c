// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// tarnwick-connect: the phone's side of a session on the command line, for people testing a host,
// for end-to-end tests and for benchmarks. JSON lines on standard output, errors on standard error.
#include "client/FrameStatistics.h"
#include "client/HostFinder.h"
#include "client/InputArgument.h"
#include "client/PhoneClient.h"

#include "Tarnwick/common/Json.h"
#include "Tarnwick/pairing/PairingCode.h"
#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/platform/linux/AvahiServiceBrowser.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::client;
using namespace Qt::StringLiterals;

namespace {

enum ExitCode {
    success = 0,
    failure = 1,          // the session broke off, or a frame could not be saved
    usage = 2,            // the command line is wrong
    unreachable = 3,      // no connection to the host, or no host of the pairing link on the network
    handshakeRefused = 4, // the host refused the TLS handshake: usually the wrong pairing code
    incompatible = 5,     // the host speaks something else, or is not the host of the pairing link
};

const char *const description =
    "Connects to a Tarnwick host as a phone would: TLS 1.2 with the key of the pairing code, then\n"
    "hello, control status, frames (each acknowledged) and input messages.\n"
    "Prints the host's hello and each status as JSON lines, then a one-line JSON summary.\n"
    "\n"
    "Input messages (--input, repeatable): move:DX,DY  scroll:DX,DY  leftClick  rightClick\n"
    "  buttonDown  buttonUp  key:CODE  key:CODE:MODIFIER,...  (modifiers: shift control option\n"
    "  command capsLock function). They are sent once the host's hello has arrived.\n"
    "\n"
    "--discover looks for the host of the pairing link on the local network (DNS-SD, through the\n"
    "Avahi daemon) instead of taking --host and --port. It gives up once the network has answered\n"
    "without that host, and after %1 seconds at the latest.\n"
    "\n"
    "The run ends once --frames frames have arrived and every input was counted by the host; without\n"
    "--frames and without inputs it lasts until the host ends the session.\n"
    "\n"
    "Exit status: 0 done, 1 session broke off or a frame could not be saved, 2 bad command line,\n"
    "3 host unreachable or not found on the network, 4 TLS handshake refused (check the pairing\n"
    "code), 5 incompatible host.";

struct Run {
    ConnectOptions connect;
    // The host and port come from the local network, found by the identifier of the pairing link.
    bool discover = false;
    std::optional<qsizetype> frameTarget;
    QString saveDirectory;
    QList<RemoteInput> inputs;
};

// Summary numbers to a precision a person can read; the microsecond is plenty for these times.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::optional<double> roundedMilliseconds(std::optional<double> milliseconds)
{
    if (!milliseconds)
        return std::nullopt;
    return rounded(*milliseconds, 3);
}

void printError(const QString &message)
{
    QTextStream(stderr) << "tarnwick-connect: " << message << Qt::endl;
}

void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printMessage(const char *key, const EncodedMessage &message)
{
    if (message)
        printLine("{\"" + QByteArray(key) + "\":" + message.value() + '}');
}

std::optional<QString> readCodeFromInput()
{
    QTextStream input(stdin);
    QString line = input.readLine();
    if (line.isNull())
        return std::nullopt;
    return line;
}

// Reads the command line into a run, or says what is wrong with it.
Result<Run, QString> parseArguments(const QCommandLineParser &parser)
{
    Run run;
    bool ok = false;
    run.discover = parser.isSet(u"discover"_s);
    if (run.discover) {
        if (parser.isSet(u"host"_s) || parser.isSet(u"port"_s))
            return u"--discover finds the host and its port itself: leave out --host and --port"_s;
        if (!parser.isSet(u"link"_s))
            return u"--discover needs --link: it looks for the host the pairing link names"_s;
    } else {
        run.connect.host = parser.value(u"host"_s);
        if (run.connect.host.isEmpty())
            return u"--host is required (or --discover with --link)"_s;
        const uint port = parser.value(u"port"_s).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return u"--port needs a port number from 1 to 65535"_s;
        run.connect.port = quint16(port);
    }

    if (parser.isSet(u"code"_s) == parser.isSet(u"link"_s))
        return u"give either --code or --link"_s;
    if (parser.isSet(u"link"_s)) {
        const Result<PairingQR, PairingLinkFailure> link = decodePairingLink(parser.value(u"link"_s));
        if (!link)
            return u"--link is not a pairing link (it starts with “pellomark-pair:”)"_s;
        run.connect.pairingCode = link.value().code;
        run.connect.expectedHostID = link.value().hostID;
    } else if (parser.value(u"code"_s) == u"-") {
        const std::optional<QString> code = readCodeFromInput();
        if (!code)
            return u"--code - found no line on standard input"_s;
        run.connect.pairingCode = *code;
    } else {
        run.connect.pairingCode = parser.value(u"code"_s);
    }
    if (!isValidPairingCode(run.connect.pairingCode))
        return u"the pairing code must be twelve characters of %1, as in ABCD-EFGH-JKLM"_s.arg(pairingCodeAlphabet);

    if (parser.isSet(u"frames"_s)) {
        const qlonglong frames = parser.value(u"frames"_s).toLongLong(&ok);
        if (!ok || frames < 0)
            return u"--frames needs a count of 0 or more"_s;
        run.frameTarget = frames;
    }
    if (parser.isSet(u"ack-delay"_s)) {
        const qlonglong delay = parser.value(u"ack-delay"_s).toLongLong(&ok);
        if (!ok || delay < 0 || delay > 60'000)
            return u"--ack-delay needs milliseconds from 0 to 60000"_s;
        run.connect.acknowledgementDelay = std::chrono::milliseconds(delay);
    }
    run.connect.acknowledgeFrames = !parser.isSet(u"no-ack"_s);
    if (parser.isSet(u"name"_s))
        run.connect.name = parser.value(u"name"_s);
    run.saveDirectory = parser.value(u"save"_s);
    for (const QString &argument : parser.values(u"input"_s)) {
        Result<RemoteInput, QString> input = parseInputArgument(argument);
        if (!input)
            return u"--input "_s + input.failure();
        run.inputs.append(input.value());
    }
    return run;
}

int exitCodeFor(ClientError::Kind kind)
{
    switch (kind) {
    case ClientError::Kind::unreachable: return unreachable;
    case ClientError::Kind::handshakeFailed: return handshakeRefused;
    case ClientError::Kind::incompatibleHost:
    case ClientError::Kind::wrongHost: return incompatible;
    case ClientError::Kind::hostClosed:
    case ClientError::Kind::connectionLost: return failure;
    }
    return failure;
}

// The Avahi daemon as the client's service browser.
class AvahiBrowsing final : public ServiceBrowser {
public:
    void browse(const QString &type, Handlers handlers) override
    {
        m_browser.setFoundHandler([found = std::move(handlers.found)](const DiscoveredService &service) {
            found({service.name, service.address, service.port, service.txtRecord});
        });
        m_browser.setAllForNowHandler(std::move(handlers.allForNow));
        m_browser.setFailedHandler([failed = std::move(handlers.failed)](const QString &description) {
            failed(u"Avahi: %1"_s.arg(description));
        });
        m_browser.browse(type);
    }

    void stop() override { m_browser.stop(); }

private:
    tarnwick::AvahiServiceBrowser m_browser;
};

// One session from connection to summary.
class Session {
public:
    explicit Session(Run run) : m_run(std::move(run)), m_client(m_run.connect)
    {
        m_client.onConnected = [this] { m_clock.start(); };
        m_client.onHello = [this](const DesktopHello &hello) {
            printMessage("hello", hello.encode());
            m_helloReceived = true;
            for (const RemoteInput &input : m_run.inputs)
                m_client.sendInput(input);
            finishIfDone();
        };
        m_client.onStatus = [this](const HostControlStatus &status) {
            printMessage("status", status.encode());
            m_inputsCounted = std::max(m_inputsCounted, status.receivedInputCount);
            finishIfDone();
        };
        m_client.onFrame = [this](const QByteArray &jpeg) { handleFrame(jpeg); };
        m_client.onAcknowledged = [this](std::chrono::nanoseconds wait) {
            m_statistics.recordAcknowledgement(wait);
            ++m_acknowledged;
            finishIfDone();
        };
        m_client.onEnded = [this](const std::optional<ClientError> &error) { handleEnd(error); };

        if (isatty(STDERR_FILENO) == 1) {
            QObject::connect(&m_progressTimer, &QTimer::timeout, &m_progressTimer, [this] { printProgress(); });
            m_progressTimer.start(250);
        }
    }

    void start() { m_client.start(); }

private:
    void handleFrame(const QByteArray &jpeg)
    {
        m_statistics.recordFrame(jpeg.size());
        if (!m_run.saveDirectory.isEmpty()) {
            const QString path =
                QDir(m_run.saveDirectory).filePath(u"frame-%1.jpg"_s.arg(m_statistics.frames(), 6, 10, QChar(u'0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(jpeg) != jpeg.size()) {
                m_saveError = u"Couldn’t save %1: %2"_s.arg(path, file.errorString());
                m_client.finish();
                return;
            }
        }
        finishIfDone();
    }

    void finishIfDone()
    {
        if (m_done || !m_helloReceived || endsWithHost())
            return;
        const qsizetype target = m_run.frameTarget.value_or(0);
        const bool framesDone = m_statistics.frames() >= target;
        const bool acknowledgementsDone =
            !m_run.connect.acknowledgeFrames || m_acknowledged >= std::min(m_statistics.frames(), target);
        const bool inputsDone = m_inputsCounted >= m_run.inputs.size();
        if (framesDone && acknowledgementsDone && inputsDone) {
            m_done = true;
            m_client.finish();
        }
    }

    void handleEnd(const std::optional<ClientError> &error)
    {
        m_progressTimer.stop();
        if (isatty(STDERR_FILENO) == 1)
            std::fputs("\r\033[K", stderr);
        int code = success;
        const bool endedAsAsked = error && error->kind == ClientError::Kind::hostClosed && endsWithHost();
        if (!m_saveError.isEmpty()) {
            printError(m_saveError);
            code = failure;
        } else if (error && !endedAsAsked) {
            printError(error->kind == ClientError::Kind::hostClosed && m_run.frameTarget
                           ? u"The host closed the connection after %1 of %2 frames."_s.arg(m_statistics.frames())
                                 .arg(*m_run.frameTarget)
                           : error->message);
            code = exitCodeFor(error->kind);
        }
        if (m_clock.isValid())
            printSummary();
        QCoreApplication::exit(code);
    }

    // Without a goal of its own, the run lasts as long as the host keeps the session.
    [[nodiscard]] bool endsWithHost() const { return !m_run.frameTarget && m_run.inputs.isEmpty(); }

    [[nodiscard]] double seconds() const { return m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e9 : 0.0; }

    void printSummary() const
    {
        const double elapsed = seconds();
        const Result<QByteArray, json::EncodingFailure> summary =
            json::ObjectWriter()
                .add("frames"_L1, qint64(m_statistics.frames()))
                .add("bytes"_L1, m_statistics.bytes())
                .add("seconds"_L1, rounded(elapsed, 3))
                .add("framesPerSecond"_L1, rounded(elapsed > 0 ? double(m_statistics.frames()) / elapsed : 0.0, 2))
                .addIfPresent("ackMedianMs"_L1, roundedMilliseconds(m_statistics.medianMilliseconds()))
                .addIfPresent("ackP95Ms"_L1, roundedMilliseconds(m_statistics.percentile95Milliseconds()))
                .finish();
        if (summary)
            printLine("{\"summary\":" + summary.value() + '}');
    }

    void printProgress() const
    {
        const double elapsed = seconds();
        QTextStream(stderr) << "\r\033[Kframes " << m_statistics.frames() << " · "
                            << QString::number(double(m_statistics.bytes()) / 1e6, 'f', 1) << " MB · "
                            << QString::number(elapsed > 0 ? double(m_statistics.frames()) / elapsed : 0.0, 'f', 1)
                            << " frames/s" << Qt::flush;
    }

    Run m_run;
    PhoneClient m_client;
    FrameStatistics m_statistics;
    QElapsedTimer m_clock;
    QTimer m_progressTimer;
    QString m_saveError;
    qsizetype m_acknowledged = 0;
    qint64 m_inputsCounted = 0;
    bool m_helloReceived = false;
    bool m_done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"tarnwick-connect"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString::fromLatin1(description)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(HostFinder::searchTimeout).count()));
    parser.addHelpOption();
    parser.addOptions({
        {u"host"_s, u"The host's address or name."_s, u"address"_s},
        {u"port"_s, u"The host's port (the main window shows it)."_s, u"port"_s},
        {u"code"_s, u"The pairing code; \"-\" reads it from standard input."_s, u"code"_s},
        {u"link"_s, u"A pairing link (pellomark-pair:...) holding the code and the host's identifier."_s, u"link"_s},
        {u"discover"_s, u"Finds the host of --link on the local network, in place of --host and --port."_s},
        {u"frames"_s, u"Ends the run after this many frames."_s, u"count"_s},
        {u"save"_s, u"Saves each frame in this folder as frame-000001.jpg and so on."_s, u"folder"_s},
        {u"input"_s, u"An input message to send; repeatable."_s, u"action"_s},
        {u"ack-delay"_s, u"Waits this long before acknowledging each frame."_s, u"milliseconds"_s},
        {u"no-ack"_s, u"Never acknowledges a frame."_s},
        {u"name"_s, u"The name the phone gives in its hello."_s, u"name"_s},
    });
    parser.process(application);

    Result<Run, QString> run = parseArguments(parser);
    if (!run) {
        printError(run.failure());
        return usage;
    }
    if (!run.value().saveDirectory.isEmpty() && !QDir().mkpath(run.value().saveDirectory)) {
        printError(u"Couldn’t create the folder %1."_s.arg(run.value().saveDirectory));
        return failure;
    }

    if (!run.value().discover) {
        Session session(std::move(run).value());
        session.start();
        return QCoreApplication::exec();
    }

    AvahiBrowsing browsing;
    MainLoopScheduler scheduler;
    HostFinder finder(browsing, scheduler);
    std::unique_ptr<Session> session;
    finder.find(*run.value().connect.expectedHostID, [&](const Result<FoundHost, HostSearchFailure> &found) {
        if (!found) {
            printError(found.failure().message);
            QCoreApplication::exit(unreachable);
            return;
        }
        run.value().connect.host = found.value().address.toString();
        run.value().connect.port = found.value().port;
        session = std::make_unique<Session>(std::move(run).value());
        session->start();
    });
    return QCoreApplication::exec();
}

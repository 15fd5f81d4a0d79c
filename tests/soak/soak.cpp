// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// soak: the real tarnwick program under many phones, legitimate and hostile, from outside, as
// phones and the kernel see it:
//
//   cycles:   connect, pair, take three frames (acknowledging each), leave; the host must let go
//             of every one
//   hostile:  rounds of garbage before the handshake, a wrong pairing code and a TLS 1.3-only
//             client, one after the other; then a silent connection held up to its 12 s, beside a
//             legitimate phone that waits its turn and then, one at a time, an oversize packet
//             header, a phone that never reads, a connection flood beside a streaming phone,
//             silent sockets that keep reconnecting around a phone, and an input flood
//   after:    a legitimate phone must be served at once; the host's file descriptors must come back
//             to where they were at the start; the host must be alive and, if the soak started it,
//             quit cleanly on TERM
//
//   soak (--tarnwick PATH | --pid PID --port PORT --code CODE) [--cycles N] [--hostile N] [--each]
//
// Exits 1 when any check fails: a visit that did not find what it must, a phone not served
// afterwards, file descriptors not back, a host that died. Memory and threads are printed, never
// judged. It paints changes on the screen all the time, so the host always has frames to send: it
// needs an X display whose one monitor covers the screen, and to start the host a Secret Service
// and an Avahi daemon too (scripts/with-xvfb --screen WxH, scripts/with-secret-service,
// scripts/with-avahi; bench/README.md).

#include "tests/soak/BrokenPhones.h"
#include "tests/soak/DoorPeers.h"
#include "tests/soak/Floods.h"
#include "tests/soak/HostUnderTest.h"
#include "tests/soak/Lane.h"
#include "tests/soak/PhoneVisit.h"
#include "tests/soak/Tally.h"

#include "bench/DesktopPainter.h"
#include "bench/EventLoop.h"
#include "bench/HostProcess.h"

#include "Tarnwick/pairing/PairingCode.h"
#include "Tarnwick/platform/linux/X11Connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::soak;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Cycles are reported in batches of this many in a long run.
constexpr int cyclesPerBatch = 100;
constexpr int framesPerCycle = 3;
constexpr std::chrono::milliseconds cycleFramesWithin{5'000};
// Faster than the host's 15 frames a second, so a connected phone always has a frame coming.
constexpr std::chrono::milliseconds paintInterval{33};
// A phone that waits its turn beside a silent connection may wait that connection's 12 s out.
constexpr std::chrono::milliseconds turnPatience{20'000};
// Long enough for the silent connection to be the host's before the phone beside it knocks.
constexpr std::chrono::milliseconds silentFirst{200};
// How long the host's file descriptors may take to come back once every peer has gone.
constexpr std::chrono::milliseconds settleWithin{5'000};

struct Options {
    QString tarnwick;
    std::optional<pid_t> pid;
    quint16 port = 0;
    QString pairingCode;
    int cycles = 1'000;
    int hostileRounds = 100;
    bool each = false;
};

Result<Options, QString> parseOptions(const QCommandLineParser &parser)
{
    Options options;
    const auto number = [&](const QString &name, qint64 lowest, qint64 highest) -> Result<qint64, QString> {
        bool ok = false;
        const qint64 value = parser.value(name).toLongLong(&ok);
        if (!ok || value < lowest || value > highest)
            return u"--%1 takes a whole number from %2 to %3"_s.arg(name).arg(lowest).arg(highest);
        return value;
    };
    for (const auto &[name, into] : {std::pair{u"cycles"_s, &options.cycles}, {u"hostile"_s, &options.hostileRounds}}) {
        if (!parser.isSet(name))
            continue;
        const Result<qint64, QString> value = number(name, 0, 1'000'000);
        if (!value)
            return value.failure();
        *into = int(value.value());
    }
    options.each = parser.isSet(u"each"_s);
    options.tarnwick = parser.value(u"tarnwick"_s);
    const bool given = parser.isSet(u"pid"_s) || parser.isSet(u"port"_s) || parser.isSet(u"code"_s);
    if (options.tarnwick.isEmpty() == !given)
        return u"either --tarnwick names the program to start, or --pid, --port and --code name a running host"_s;
    if (!given)
        return options;
    const Result<qint64, QString> pid = number(u"pid"_s, 1, 4'194'304);
    const Result<qint64, QString> port = number(u"port"_s, 1, 65'535);
    if (!pid)
        return pid.failure();
    if (!port)
        return port.failure();
    options.pid = pid_t(pid.value());
    options.port = quint16(port.value());
    options.pairingCode = parser.value(u"code"_s);
    if (!isValidPairingCode(options.pairingCode))
        return u"--code takes the host's pairing code, such as ABCD-EFGH-JK23"_s;
    return options;
}

// The tallies, in the order they are printed.
struct Tallies {
    Tally cycles{u"connect, pair, take frames, leave"_s, u"first frame after"_s, u"s"_s};
    Tally garbage{u"garbage before the handshake"_s, u"closed by the host after"_s, u"s"_s};
    Tally wrongCode{u"a wrong pairing code"_s, u"refused after"_s, u"s"_s};
    Tally tls13{u"a TLS 1.3-only client"_s, u"refused after"_s, u"s"_s};
    Tally silent{u"a silent connection"_s, u"closed by the host after"_s, u"s"_s};
    Tally besideSilent{u"a phone beside the silent connection"_s, u"first frame after"_s, u"s"_s};
    Tally oversize{u"an oversize packet header"_s, u"closed by the host after"_s, u"s"_s};
    Tally neverReading{u"a phone that never reads"_s, u"the host grew by"_s, u"MB"_s};
    Tally connectionFlood{u"a connection flood beside a phone"_s, u"longest gap between frames"_s, u"s"_s};
    Tally reconnecting{u"silent sockets reconnecting, then a phone"_s, u"first frame after"_s, u"s"_s};
    Tally inputFlood{u"an input flood, frames acknowledged"_s, u"inputs counted"_s, u"a second"_s};
    Tally afterwards{u"a legitimate phone afterwards"_s, u"first frame after"_s, u"s"_s};

    [[nodiscard]] std::vector<Tally *> all()
    {
        return {&cycles,   &garbage,      &wrongCode,       &tls13,        &silent,     &besideSilent,
                &oversize, &neverReading, &connectionFlood, &reconnecting, &inputFlood, &afterwards};
    }
};

template <typename VisitType, typename... Arguments>
Lane::MakeVisit make(const HostUnderTest &host, Arguments... arguments)
{
    return [&host, arguments...] { return std::make_unique<VisitType>(host, arguments...); };
}

void printFigures(const char *when, const HostFigures &figures, const QString &note = {})
{
    std::printf("  %-13s %d file descriptors (%d of them threads' eventfds), %d threads, %.1f MB resident "
                "(peak %.1f MB)%s\n",
                when, figures.fileDescriptors, figures.eventFileDescriptors, figures.threads, figures.memory.megabytes,
                figures.memory.peakMegabytes, qPrintable(note));
}

// The host's figures beside a long run's progress, so that what grows with the visits shows apart
// from what the first sessions set up once.
QString progressFigures(const HostUnderTest &host)
{
    const std::optional<HostFigures> figures = host.figures();
    if (!figures)
        return {};
    return u": %1 file descriptors, %2 threads, %3 MB resident"_s.arg(figures->fileDescriptors)
        .arg(figures->threads)
        .arg(figures->memory.megabytes, 0, 'f', 1);
}

// Runs the soak on a host that is up; false if a lane hung, which only a fault of the soak's can do.
bool runSoak(const HostUnderTest &host, const Options &options, Tallies &tallies)
{
    const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    for (int done = 0; done < options.cycles && host.isAlive();) {
        Lane cycles(host);
        const int batch = std::min(cyclesPerBatch, options.cycles - done);
        for (int cycle = 0; cycle < batch; ++cycle)
            cycles.add(tallies.cycles, make<PhoneVisit>(host, PhoneVisitPlan{.frames = framesPerCycle,
                                                                             .framesWithin = cycleFramesWithin,
                                                                             .patience = 0ms}));
        if (!runTogether({&cycles}))
            return false;
        done += batch;
        if (options.cycles > cyclesPerBatch)
            std::printf("  %d of %d cycles after %.0f s%s\n", done, options.cycles, secondsOf(clock),
                        qPrintable(progressFigures(host)));
    }
    for (int round = 1; round <= options.hostileRounds && host.isAlive(); ++round) {
        // Each of these gets the host to itself: none is turned away because another is in.
        Lane door(host);
        door.add(tallies.garbage, make<GarbageBeforeHandshake>(host));
        door.add(tallies.wrongCode, make<WrongPairingCode>(host));
        door.add(tallies.tls13, make<TLS13OnlyClient>(host));
        if (!runTogether({&door}))
            return false;

        // The silent connection holds the host's door while the phones come, one at a time.
        Lane silent(host);
        silent.add(tallies.silent, make<SilentConnection>(host));
        Lane phones(host);
        phones.setStartDelay(silentFirst);
        phones.add(tallies.besideSilent,
                   make<PhoneVisit>(
                       host, PhoneVisitPlan{.frames = 1, .framesWithin = servedWithin, .patience = turnPatience}));
        phones.add(tallies.oversize, make<OversizeHeader>(host));
        phones.add(tallies.neverReading, make<NeverReadingPhone>(host));
        phones.add(tallies.connectionFlood, make<ConnectionFlood>(host));
        phones.add(tallies.reconnecting, make<ReconnectingSilentSockets>(host));
        // Last: a host still busy with what the flood's phone sent is waited for before the next round.
        phones.add(tallies.inputFlood, make<InputFlood>(host));
        if (!runTogether({&silent, &phones}))
            return false;
        std::printf("  round %d of %d of hostile peers after %.0f s%s\n", round, options.hostileRounds,
                    secondsOf(clock), qPrintable(progressFigures(host)));
    }
    Lane afterwards(host);
    afterwards.add(tallies.afterwards, make<PhoneVisit>(host, PhoneVisitPlan{}));
    return runTogether({&afterwards});
}

// The host's figures once its file descriptors other than eventfds are back to `start`, or when
// settling took too long.
std::optional<HostFigures> settledFigures(const HostUnderTest &host, int start, double &waited)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<HostFigures> figures = host.figures();
    while (figures && figures->otherFileDescriptors() > start && !hasLasted(clock, settleWithin)) {
        bench::runFor(100ms);
        figures = host.figures();
    }
    waited = secondsOf(clock);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // A line at a time, so that a long run's progress shows in a log as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The real tarnwick program under many phones, legitimate and hostile, on this X display."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"tarnwick"_s, u"The tarnwick program to start, with a fresh pairing code."_s, u"path"_s},
        {u"pid"_s, u"The process of a tarnwick that runs already, on this machine."_s, u"pid"_s},
        {u"port"_s, u"The port it listens on."_s, u"port"_s},
        {u"code"_s, u"Its pairing code."_s, u"code"_s},
        {u"cycles"_s, u"Connect, pair, stream and leave this many times (1000)."_s, u"count"_s},
        {u"hostile"_s, u"Rounds of hostile peers, one of each kind a round (100)."_s, u"count"_s},
        {u"each"_s, u"Print what each visit found as it ends."_s},
    });
    parser.process(application);
    const Result<Options, QString> parsed = parseOptions(parser);
    if (!parsed) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(parsed.failure()));
        return 2;
    }
    const Options &options = parsed.value();

    const Result<std::unique_ptr<X11Connection>, QString> connection = X11Connection::open({});
    if (!connection) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(connection.failure()));
        return 1;
    }
    const Result<QSize, QString> screen = bench::DesktopPainter::wholeScreen(*connection.value());
    if (!screen) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(screen.failure()));
        return 1;
    }
    bench::DesktopPainter painter(*connection.value(), screen.value());
    painter.paintDesktop();
    int step = 0;
    QTimer painting;
    QObject::connect(&painting, &QTimer::timeout, &painting, [&] { painter.change(++step); });
    painting.start(paintInterval);

    std::unique_ptr<bench::HostProcess> started;
    std::optional<HostUnderTest> host;
    if (options.pid) {
        host.emplace(*options.pid, options.port, options.pairingCode);
    } else {
        const QString code = generatePairingCode();
        if (const std::optional<QString> failure = bench::storePairingCode(code)) {
            std::fprintf(stderr, "soak: %s\n", qPrintable(*failure));
            return 1;
        }
        started = std::make_unique<bench::HostProcess>(options.tarnwick);
        const Result<quint16, QString> port = started->start(30s);
        if (!port) {
            std::fprintf(stderr, "soak: %s\n", qPrintable(port.failure()));
            return 1;
        }
        host.emplace(started->pid(), port.value(), code);
    }

    const std::optional<HostFigures> start = host->figures();
    if (!start) {
        std::fprintf(stderr, "soak: no tarnwick runs as process %d\n", int(host->pid()));
        return 1;
    }
    std::printf("Soak of tarnwick, process %d on port %d: cycles %d, rounds of hostile peers %d\n", int(host->pid()),
                int(host->port()), options.cycles, options.hostileRounds);
    printFigures("at the start", *start);

    QElapsedTimer clock;
    clock.start();
    Tallies tallies;
    for (Tally *tally : tallies.all())
        tally->setPrintEach(options.each);
    const bool ran = runSoak(*host, options, tallies);
    const bool alive = host->isAlive();
    double settling = 0;
    const std::optional<HostFigures> end =
        alive ? settledFigures(*host, start->otherFileDescriptors(), settling) : std::nullopt;
    painting.stop();

    std::printf("After %.0f s, what the visits found:\n", secondsOf(clock));
    for (const Tally *tally : tallies.all()) {
        if (tally->count() > 0)
            tally->print();
    }
    if (end)
        printFigures("at the end", *end, u", %1 s after the last visit"_s.arg(settling, 0, 'f', 1));

    // Any one of these fails the run.
    std::vector<QString> failures;
    if (!ran)
        failures.push_back(u"the soak's own visits did not finish"_s);
    for (const Tally *tally : tallies.all()) {
        if (tally != &tallies.afterwards && tally->unexpected() > 0)
            failures.push_back(
                u"%1: %2 of %3 not as expected"_s.arg(tally->kind()).arg(tally->unexpected()).arg(tally->count()));
    }
    if (tallies.afterwards.count() != 1 || tallies.afterwards.unexpected() > 0)
        failures.push_back(u"a legitimate phone was not served at once afterwards"_s);
    if (end && end->otherFileDescriptors() > start->otherFileDescriptors())
        failures.push_back(u"the host holds %1 file descriptors besides eventfds, %2 more than at the start"_s
                               .arg(end->otherFileDescriptors())
                               .arg(end->otherFileDescriptors() - start->otherFileDescriptors()));
    if (!alive)
        failures.push_back(u"the host died during the soak (its messages are above)"_s);
    // Only a host it started does the soak stop; it must quit as cleanly after the soak as before.
    const std::optional<QString> unclean = alive && started ? started->stop() : std::nullopt;
    if (unclean)
        failures.push_back(*unclean);

    if (failures.empty()) {
        std::printf("soak: passed\n");
        return 0;
    }
    for (const QString &failure : failures)
        std::printf("FAIL: %s\n", qPrintable(failure));
    return 1;
}

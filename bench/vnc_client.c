// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A VNC viewer that shows nothing, for the benchmarks' comparison with a VNC server: it connects
// to one on loopback, takes every update as it comes, asking for the next incremental one as soon
// as the last has arrived (libvncclient sends that request itself after each update), and counts
// them, one line on standard output after each:
//   update COUNT
//   bench_vnc_client PORT
// It ends on TERM, and with status 1 when the server goes away or cannot be reached.
#define _GNU_SOURCE
#include <errno.h>
#include <stdarg.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <rfb/rfbclient.h>

static volatile sig_atomic_t stopping;
static unsigned long updates;

static void on_term(int signal_number)
{
    (void)signal_number;
    stopping = 1;
}

static void finished_update(rfbClient *client)
{
    (void)client;
    printf("update %lu\n", ++updates);
    fflush(stdout);
}

// Its messages would go to standard output, which carries the counts.
static void log_to_stderr(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
}

static void quiet(const char *format, ...)
{
    (void)format;
}

int main(int argc, char **argv)
{
    char *end = NULL;
    const long port = argc == 2 ? strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end != '\0' || port < 1 || port > 65535) {
        fprintf(stderr, "usage: bench_vnc_client PORT\n");
        return 2;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_term;
    sigaction(SIGTERM, &action, NULL);

    rfbClientLog = quiet;
    rfbClientErr = log_to_stderr;
    // 8 bits a sample, 3 samples, 4 bytes a pixel: the server's own format.
    rfbClient *client = rfbGetClient(8, 3, 4);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = (int)port;
    client->FinishedFrameBufferUpdate = finished_update;
    // rfbInitClient frees the client when it fails.
    if (!rfbInitClient(client, NULL, NULL)) {
        fprintf(stderr, "bench_vnc_client: could not connect to the VNC server on 127.0.0.1:%ld\n", port);
        return 1;
    }
    int status = 0;
    while (!stopping) {
        const int waiting = WaitForMessage(client, 100000);
        if (waiting < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "bench_vnc_client: the connection to the server broke\n");
            status = 1;
            break;
        }
        if (waiting > 0 && !HandleRFBServerMessage(client)) {
            if (!stopping) {
                fprintf(stderr, "bench_vnc_client: the server ended the connection\n");
                status = 1;
            }
            break;
        }
    }
    rfbClientCleanup(client);
    return status;
}

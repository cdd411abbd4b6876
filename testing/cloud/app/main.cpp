// vessik-cloud: runs the stand-in cloud for the demo session.
//
//   vessik-cloud STATE_DIR [--client-id ID] [--redirect-uri URI]
//                          [--client-secret-env NAME] [--ignore-stdin]
//
// Starts the server with the good certificate, writes STATE_DIR/ca.pem and
// STATE_DIR/cloud.json (port, addresses, client id; never the secret), prints one line
// "vessik-cloud ready <base url>" and serves until its standard input closes or it receives
// SIGTERM or SIGINT. The client secret, when not the default, comes from the environment
// variable named by --client-secret-env, so that it appears on no command line.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "CloudServer.hpp"

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int Usage() {
    std::cerr << "usage: vessik-cloud STATE_DIR [--client-id ID] [--redirect-uri URI]"
                 " [--client-secret-env NAME] [--ignore-stdin]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::filesystem::path stateDir = argv[1];
    vessik::cloud::OAuthClient client;
    bool watchStdin = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--client-id" && hasValue) {
            client.clientId = argv[++i];
        } else if (arg == "--redirect-uri" && hasValue) {
            client.redirectUri = argv[++i];
        } else if (arg == "--client-secret-env" && hasValue) {
            const char* secret = std::getenv(argv[++i]);
            if (secret == nullptr) {
                std::cerr << "vessik-cloud: environment variable " << argv[i] << " is not set\n";
                return 2;
            }
            client.clientSecret = secret;
        } else if (arg == "--ignore-stdin") {
            watchStdin = false;
        } else {
            return Usage();
        }
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        std::filesystem::create_directories(stateDir);
        vessik::cloud::CloudServerOptions options;
        options.logLimit = 200;  // a long session must not hold every upload forever
        vessik::cloud::CloudServer server(options);
        server.SetOAuthClient(client);
        server.Start();
        const std::filesystem::path caFile = std::filesystem::absolute(stateDir / "ca.pem");
        server.WriteCaPem(caFile);
        {
            std::ofstream state(stateDir / "cloud.json", std::ios::trunc);
            state << "{\n"
                  << "  \"port\": " << server.Port() << ",\n"
                  << "  \"host\": " << JsonString(server.HostPort()) << ",\n"
                  << "  \"baseUrl\": " << JsonString(server.BaseUrl()) << ",\n"
                  << "  \"apiHost\": " << JsonString(server.HostPort()) << ",\n"
                  << "  \"identityHost\": " << JsonString(server.HostPort()) << ",\n"
                  << "  \"discoveryUrl\": " << JsonString(server.DiscoveryUrl()) << ",\n"
                  << "  \"pagesUrl\": " << JsonString(server.PagesUrl()) << ",\n"
                  << "  \"clientId\": " << JsonString(client.clientId) << ",\n"
                  << "  \"redirectUri\": " << JsonString(client.redirectUri) << ",\n"
                  << "  \"caFile\": " << JsonString(caFile.string()) << "\n"
                  << "}\n";
            if (!state)
                throw std::runtime_error("cannot write " + (stateDir / "cloud.json").string());
        }

        if (watchStdin) {
            // The end of standard input ends the server, as a SIGTERM does.
            std::thread([] {
                char buffer[256];
                while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
                }
                ::kill(::getpid(), SIGTERM);
            }).detach();
        }
        std::cout << "vessik-cloud ready " << server.BaseUrl() << std::endl;

        int received = 0;
        sigwait(&signals, &received);
        server.Stop();
    } catch (const std::exception& error) {
        std::cerr << "vessik-cloud: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

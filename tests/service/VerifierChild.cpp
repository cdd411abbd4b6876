// Writes one PKCE code verifier to stdout: tests compare what separate processes draw.

#include <cstdio>

#include "Authentication/Pkce.hpp"

int main() {
    std::printf("%s\n", GenerateCodeVerifier(32).c_str());
    return 0;
}

// The add-on as the host loads it: the module file opened with dlopen, its exported symbols,
// start-up against the stand-in cloud and a clean unload. This program links only the host
// library, never the add-on's code, so the module's singletons are the only ones.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../TestPorts.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "CloudServer.hpp"
#include "GSRoot/RS.hpp"
#include "Host/detail/AddOnModule.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/CallerCommandResult.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/ModuleResources.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The defined, globally visible symbols of a shared object's dynamic symbol table.
std::set<std::string> ExportedSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64)
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto section = [&](std::size_t index) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (index < header.e_shnum && at + sizeof s <= bytes.size())
            std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym)) continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t at = symbols.sh_offset;
             at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size &&
             at + sizeof(Elf64_Sym) <= bytes.size();
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT)
                continue;
            const std::size_t name = strings.sh_offset + symbol.st_name;
            if (name < bytes.size())
                names.insert(std::string(bytes.data() + name,
                                         strnlen(bytes.data() + name, bytes.size() - name)));
        }
    }
    return names;
}

class ModuleLoadTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        cloud.Start();
        cloud.WriteCaPem(Root() / "test-ca.pem");
        loopbackPort = reservedPort.Get();
        ASSERT_NE(loopbackPort, 0);
        setenv("VESSIK_CA_FILE", (Root() / "test-ca.pem").c_str(), 1);
        setenv("VESSIK_IDENTITY_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_API_HOST", cloud.HostPort().c_str(), 1);
        setenv("VESSIK_LOOPBACK_PORT", std::to_string(loopbackPort).c_str(), 1);
    }
    void TearDown() override {
        cloud.Stop();
        HostTest::TearDown();
    }

    // The login server starts listening on its own thread: poll it, within a bound.
    bool ServerComesUp() const {
        const auto deadline =
            std::chrono::steady_clock::now() + vhost::testing::Scaled(std::chrono::seconds(10));
        while (!vessik::plugintest::AcceptsConnections(loopbackPort)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    vessik::cloud::CloudServer cloud;
    vessik::plugintest::ReservedLoopbackPort reservedPort;
    std::uint16_t loopbackPort = 0;
};

}  // namespace

TEST(ModuleSymbols, TheModuleExportsExactlyTheFourEntryPoints) {
    EXPECT_EQ(
        ExportedSymbols(VESSIK_ADDON_MODULE),
        (std::set<std::string>{"CheckEnvironment", "FreeData", "Initialize", "RegisterInterface"}));
}

TEST(ModuleResources, TheModuleFileCarriesTheAddOnsResourceDescription) {
    const std::optional<std::string> section = vhost::ReadResourceSection(VESSIK_ADDON_MODULE);
    ASSERT_TRUE(section.has_value());
    std::ifstream in(VESSIK_ADDON_RESOURCES, std::ios::binary);
    EXPECT_EQ(*section,
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

TEST_F(ModuleLoadTest, LoadsStartsServesAndUnloadsCleanly) {
    std::string error;
    auto module = vhost::AddOnModule::Open(VESSIK_ADDON_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    // The host has the add-on's resources before it calls the add-on.
    GS::UniString name;
    EXPECT_TRUE(RSGetIndString(&name, 32000, 1, ACAPI_GetOwnResModule()));
    EXPECT_EQ(name.ToUtf8(), "Quenlar Vessik");

    const vhost::StartResult start = vhost::StartAddOn(module->GetEntryPoints());
    EXPECT_EQ(start.addOnType, APIAddon_Normal);
    EXPECT_EQ(start.environment.addOnInfo.name.ToUtf8(), "Quenlar Vessik");
    EXPECT_EQ(start.registerResult, NoError);
    EXPECT_EQ(start.initializeResult, NoError);
    ASSERT_TRUE(start.running);
    EXPECT_TRUE(TheHost().AddOn().GetKeepInMemory());
    EXPECT_EQ(TheHost().AddOn().Commands().size(), 10u);
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Debug).empty());
    EXPECT_TRUE(ServerComesUp());
    // The host's loop runs what start-up posted before anything else happens.
    EXPECT_GE(Loop().RunUntilIdle(), 1u);

    // Another add-on calls KX01 through the host.
    API_ModulID self;
    ASSERT_EQ(ACAPI_GetOwnIdentity(&self), NoError);
    vhost::CallerCommandResult result;
    GSHandle params = nullptr;
    ASSERT_EQ(ACAPI_ModuleCommand_CreateParamList(&params), NoError);
    API_MDCLParameter parameter{};
    std::strcpy(parameter.name, "result");
    parameter.type = MDCLPar_pointer;
    parameter.ptr_par = &result;
    ACAPI_ModuleCommand_AddParameter(params, &parameter);
    EXPECT_EQ(ACAPI_ModuleCommand_Call(&self, FourCharCode("KX01"), 1, params, nullptr, false),
              NoError);
    ACAPI_ModuleCommand_DisposeParamList(&params);
    EXPECT_TRUE(result.ready);
    EXPECT_TRUE(result.value.ok);

    EXPECT_EQ(vhost::StopAddOn(module->GetEntryPoints()), NoError);
    // FreeData joined the server thread: nothing listens on the login port any more.
    EXPECT_FALSE(vessik::plugintest::AcceptsConnections(loopbackPort));
    module.reset();
#if defined(__SANITIZE_ADDRESS__)
    // The module is unmapped: whatever it still held for the process would have lost its last
    // pointer now. FreeData released it all.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

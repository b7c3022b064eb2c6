// A stand-in for the remote-desktop tool that the host's remote support drives, for tests
// only: it answers the tool's command line against the machine folder the host's portable
// platform uses (TARNO_HOST_MACHINE_ROOT), never touching the real program.
//
//   --get-id                 prints the ID (remote-desktop/id, else 123456789)
//   --connect <id>           appends the ID to remote-desktop/connections
//   --install-service        creates the service, stopped (services/RustDesk)
//   --option <name> [value]  stores or prints an option (remote-desktop/options/<name>)
//   --silent-install         installs itself, with its signature, as
//                            "Program Files/RustDesk/rustdesk.exe"
// A file remote-desktop/fail-<command> (e.g. fail-install-service) makes that command
// exit with 1; unknown commands exit with 2.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string standinRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool standinWrite(const fs::path& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | mode);
    out << text;
    return static_cast<bool>(out);
}

// Option names are plain words: they become file names.
bool standinIsOptionName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

int standinInstall(const fs::path& root, const fs::path& self) {
    const fs::path folder = root / "Program Files" / "RustDesk";
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path target = folder / "rustdesk.exe";
    fs::copy_file(self, target, fs::copy_options::overwrite_existing, error);
    if (error)
        return 1;
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add, error);
    // The same bytes carry the same signature.
    fs::path signature = self;
    signature += ".signature";
    fs::path targetSignature = target;
    targetSignature += ".signature";
    if (fs::exists(signature, error))
        fs::copy_file(signature, targetSignature, fs::copy_options::overwrite_existing, error);
    return error ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* rootText = std::getenv("TARNO_HOST_MACHINE_ROOT");
    if (!rootText || !*rootText || argc < 2) {
        std::fprintf(stderr, "remote_desktop_standin: TARNO_HOST_MACHINE_ROOT and a command are needed\n");
        return 2;
    }
    const fs::path root(rootText);
    const fs::path state = root / "remote-desktop";
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string& command = args[0];
    if (command.rfind("--", 0) == 0 && fs::exists(state / ("fail-" + command.substr(2))))
        return 1;

    if (command == "--get-id" && args.size() == 1) {
        const std::string id = standinRead(state / "id");
        std::cout << (id.empty() ? std::string("123456789") : id) << '\n';
        return 0;
    }
    if (command == "--connect" && args.size() == 2)
        return standinWrite(state / "connections", args[1] + '\n', std::ios::app) ? 0 : 1;
    if (command == "--install-service" && args.size() == 1)
        return standinWrite(root / "services" / "RustDesk", "stopped") ? 0 : 1;
    if (command == "--option" && (args.size() == 2 || args.size() == 3)) {
        if (!standinIsOptionName(args[1]))
            return 2;
        const fs::path file = state / "options" / args[1];
        if (args.size() == 3)
            return standinWrite(file, args[2]) ? 0 : 1;
        std::cout << standinRead(file) << '\n';
        return 0;
    }
    if (command == "--silent-install" && args.size() == 1) {
        std::error_code error;
        const fs::path self = fs::read_symlink("/proc/self/exe", error);
        return error ? 1 : standinInstall(root, self);
    }
    return 2;
}

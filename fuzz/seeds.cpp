// Writes the seed corpus of the serial fuzz targets: the serial forms of real values, one file
// per value and encoding, into <dir>/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/round_trip.h"

namespace fs = std::filesystem;
using namespace norve::fuzz;

namespace {

void write_file(const fs::path& path, char selector, const std::string& body) {
    std::ofstream out(path, std::ios::binary);
    out.put(selector);
    out << body;
}

template <class... T>
void write_seeds(TypeList<T...>, const fs::path& dir, const char* target, Encoding enc) {
    fs::create_directories(dir / target);
    char selector = 0;
    int n = 0;
    auto one = [&]<class U>(U*) {
        for (const U& v : seed_values<U>())
            if (auto body = write_as(enc, v))
                write_file(dir / target / ("seed" + std::to_string(n++)), selector, *body);
        ++selector;
    };
    (one(static_cast<T*>(nullptr)), ...);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    write_seeds(SerialTypes{}, dir, "json_text_fuzz", Encoding::JsonText);
    write_seeds(SerialTypes{}, dir, "json_document_fuzz", Encoding::JsonDocument);
    write_seeds(SerialTypes{}, dir, "binary_fuzz", Encoding::Binary);
    return 0;
}

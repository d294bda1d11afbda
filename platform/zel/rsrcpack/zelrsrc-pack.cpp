// zelrsrc-pack LIST OUTPUT: packs the resources named in LIST into one blob.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The line number is kept so that a later duplicate can name the entry it repeats.
struct Entry {
    std::string type, name;
    std::vector<uint8_t> data;
    int line;
};

// Folds only ASCII letters, so the outcome does not depend on the locale.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Low byte first, whatever the machine's byte order: 0x1234 is written as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// For a file directly under the root this returns an empty string, and the '/' added by ReadList
// makes the path absolute again.
std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Always returns false, so a caller can report and give up in one statement.
bool Fail(const std::string& where, const std::string& what) {
    std::cerr << "zelrsrc-pack: " << where << ": " << what << "\n";
    return false;
}

// Stops at the first bad line; entries read before it stay in the vector.
bool ReadList(const std::string& listPath, std::vector<Entry>& entries) {
    std::ifstream list(listPath, std::ios::binary);
    if (!list) return Fail(listPath, "cannot open");
    std::string text;
    int lineNo = 0;
    while (std::getline(list, text)) {
        ++lineNo;
        const std::string where = listPath + ":" + std::to_string(lineNo);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream fields(text);
        Entry e;
        e.line = lineNo;
        std::string data, extra;
        if (!(fields >> e.type)) continue;  // blank line
        if (e.type[0] == ';') continue;
        // Fields are split at white space, so neither inline text nor a file name can contain a
        // space.
        if (!(fields >> e.name >> data) || (fields >> extra))
            return Fail(where, "expected TYPE NAME text:BYTES|file:NAME");
        // "#101" passes, while "#" and "#1a" are refused. The digits are kept as text and their
        // value is not limited.
        if (e.name[0] == '#') {
            if (e.name.size() == 1 || e.name.find_first_not_of("0123456789", 1) != std::string::npos)
                return Fail(where, "a numeric id is '#' and digits: " + e.name);
        }
        // rfind with position 0 is a prefix test. "text:" alone gives an entry with empty data.
        if (data.rfind("text:", 0) == 0) {
            e.data.assign(data.begin() + 5, data.end());
        } else if (data.rfind("file:", 0) == 0) {
            // File names are relative to the list's directory, not to the working directory.
            const std::string file = Directory(listPath) + "/" + data.substr(5);
            std::ifstream in(file, std::ios::binary);
            if (!in) return Fail(where, "cannot open " + file);
            e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            return Fail(where, "data must start with text: or file:");
        }
        // These limits match the widths of the length fields in Pack, whose casts would otherwise
        // cut the sizes short.
        if (e.type.size() > 0xFFFF || e.name.size() > 0xFFFF || e.data.size() > 0xFFFFFFFFu)
            return Fail(where, "entry too large");
        for (const Entry& other : entries)
            if (EqualNoCase(other.type, e.type) && EqualNoCase(other.name, e.name))
                return Fail(where, e.type + " " + e.name + " repeats the entry of line " +
                                       std::to_string(other.line));
        entries.push_back(std::move(e));
    }
    return true;
}

// Writes a magic and an entry count, then for each entry three lengths followed by type, name and
// data. Zero bytes pad each entry to a multiple of 4 and are not counted in the lengths: 8 + 2 + 4
// + 5 = 19 bytes take one pad byte.
std::vector<uint8_t> Pack(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out = {'Z', 'R', 'S', '1'};
    PutU32(out, uint32_t(entries.size()));
    for (const Entry& e : entries) {
        PutU16(out, uint16_t(e.type.size()));
        PutU16(out, uint16_t(e.name.size()));
        PutU32(out, uint32_t(e.data.size()));
        out.insert(out.end(), e.type.begin(), e.type.end());
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zelrsrc-pack LIST OUTPUT\n";
        return 1;
    }
    std::vector<Entry> entries;
    if (!ReadList(argv[1], entries)) return 2;
    const std::vector<uint8_t> blob = Pack(entries);
    const std::string output = argv[2];
    // The blob goes to a temporary file that is then renamed, so a failed write leaves an existing
    // output as it was. The inner block closes the stream before the rename.
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        // Flushing here brings out buffered write errors, which the destructor would not report.
        // It also catches a failed open.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            Fail(output, "cannot write");
            return 2;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        Fail(output, "cannot write");
        return 2;
    }
    return 0;
}

// A clip of the clip writer's fixtures opened the way imOpenFile8 opens it, with private
// file records for its streams.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "F65ImporterFileRecord.h"
#include "ReaderMemory.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"

namespace analysis_test {

// Finds fixture clips and their JSON manifests, captures the output of shell commands, and keeps a
// parsed clip open for a test. OpenedClip registers a parser under an id of its own, and each
// record it hands out carries that id. It owns those records, so a test must not free them or use
// them after the clip object is gone. Check Validated() before using Parser().
inline std::string FixturePath(const std::string& name) {
    const char* dir = std::getenv("ANALYSIS_FIXTURES");
    return std::string(dir ? dir : ANALYSIS_FIXTURES_DIR) + "/" + name + ".mxf";
}

inline nlohmann::json Manifest(const std::string& clipPath) {
    std::ifstream in(clipPath + ".json");
    return nlohmann::json::parse(in);
}

// A command that cannot be started gives an empty string, and the exit status is dropped, so
// callers have to check the output itself.
inline std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

class OpenedClip {
public:
    // A fixture's name, or the path of a clip.
    explicit OpenedClip(const std::string& nameOrPath)
        : id_(NextId()), path_(nameOrPath.find('/') == std::string::npos ? FixturePath(nameOrPath) : nameOrPath) {
        SMDKParserRegistry::Slot* slot = nullptr;
        if (!SMDKParserRegistry::Acquire(id_, slot)) return;
        *slot = SMDKParser::Create(path_.c_str());
        // Validation needs both a created parser and a clip reader that opened. The parser is kept
        // even if the second fails, and is null if the first did.
        validated_ = *slot && OpenClipReader(**slot, path_.c_str(), id_);
        parser_ = *slot;
    }
    ~OpenedClip() {
        // Records go first, then this object's parser reference, and last the registry's entry for
        // the id.
        for (F65ImporterFileRecord* r : records_) {
            r->reader.Close();
            HostDelete(r);
        }
        parser_.reset();
        SMDKParserRegistry::Release(id_);
    }
    // A copy would free the same records and release the same id twice.
    OpenedClip(const OpenedClip&) = delete;
    OpenedClip& operator=(const OpenedClip&) = delete;

    bool Validated() const { return validated_; }
    SMDKParser& Parser() { return *parser_; }
    uint32_t Id() const { return id_; }
    const std::string& Path() const { return path_; }

    // A private record for the stream, its reader open unless asked otherwise.
    F65ImporterFileRecord* Record(uint32_t stream, bool openReader = true) {
        auto* r = HostNew<F65ImporterFileRecord>();
        r->streamIndex = stream;
        r->clipId = id_;
        if (openReader) r->reader.Open(path_.c_str(), 0);
        records_.push_back(r);
        return r;
    }

private:
    static uint32_t NextId() {
        static uint32_t next = 20000;
        return next++;
    }
    uint32_t id_;
    std::string path_;
    boost::shared_ptr<SMDKParser> parser_;
    bool validated_ = false;
    std::vector<F65ImporterFileRecord*> records_;
};

}  // namespace analysis_test

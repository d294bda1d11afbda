// Collects every index table segment the MXF library reports.
#pragma once

#include <vector>

#include <smdk/handlers.h>

class F65MXFIndexHandler : public smdk::MXFIndexHandler {
public:
    ~F65MXFIndexHandler() override;
    void OnIndexTableSegment(const smdk::IndexTableSegment& segment) override;

    const std::vector<smdk::IndexTableSegment>& Segments() const { return segments_; }

private:
    std::vector<smdk::IndexTableSegment> segments_;
};

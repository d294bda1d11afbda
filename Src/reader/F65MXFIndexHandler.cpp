/*
 * Appends a copy of each reported index table segment in order of arrival.
 */
#include "F65MXFIndexHandler.h"

F65MXFIndexHandler::~F65MXFIndexHandler() = default;

void F65MXFIndexHandler::OnIndexTableSegment(const smdk::IndexTableSegment& segment) {
    segments_.push_back(segment);
}

#pragma once

// The serialisers' shared state: how deeply the value in flight nests, and
// the objects made from class UIDs read from bytes.
//
// Included by ValueSerializer.cpp alone, as part of its translation unit, so
// that the per-value paths inline into the serialisers that call them.

#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"

#include <cstdint>
#include <memory>

namespace qv2core {
namespace {

// How many value serialisers of the item in flight enclose the current one.
// Every call enters the item from its outermost serialiser, so the count
// rebuilds itself on each call and follows the nesting exactly.
thread_local unsigned nesting __attribute__((tls_model("initial-exec"))) = 0;

// Set while an executable element's own serialiser writes into the room of
// a whole-value write (BulkWriter::element). A value inside it that cannot
// go in one go then gives up at once, as if the room had run out, instead of
// being written by serialisers whose bytes the failed attempt throws away:
// otherwise every element nested in an element would have what lies below
// it written twice, once in the attempt and once after, and the time to
// write a chain of them would double with each link.
thread_local bool inWholeAttempt __attribute__((tls_model("initial-exec"))) = false;

struct WholeAttempt {
    WholeAttempt() : outer(inWholeAttempt) { inWholeAttempt = true; }
    ~WholeAttempt() { inWholeAttempt = outer; }
    WholeAttempt(WholeAttempt const&) = delete;
    WholeAttempt& operator=(WholeAttempt const&) = delete;
    bool const outer;
};

// Room an array is given up front from its count: enough for the arrays
// values hold, so that they never regrow; larger ones grow with the elements
// that arrive, so that a count alone never claims much memory.
constexpr std::uint32_t MaxArrayReserve = 1024;

struct NestingScope {
    NestingScope() { ++nesting; }
    ~NestingScope() { --nesting; }
    NestingScope(NestingScope const&) = delete;
    NestingScope& operator=(NestingScope const&) = delete;
};

// The nesting a serialiser started out of its parent's place would see.
struct NestingAt {
    explicit NestingAt(unsigned level) : outer(nesting) { nesting = level; }
    ~NestingAt() { nesting = outer; }
    NestingAt(NestingAt const&) = delete;
    NestingAt& operator=(NestingAt const&) = delete;
    unsigned const outer;
};

// An object made from a class UID read from bytes; unregistered classes get
// a substitute that reads the body as a value: a plain value below 4095, a
// driver stub from there on.
template <class T>
std::shared_ptr<T> objectForUID(std::uint32_t uid)
{
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(IOObject::sharedByUID(uid));
    if (!object)
        object = std::dynamic_pointer_cast<T>(IOObject::sharedByUID(uid < 4095 ? PVALUE : 4095));
    if (!object)
        object = std::make_shared<PNewValue>();
    return object;
}

} // namespace

} // namespace qv2core

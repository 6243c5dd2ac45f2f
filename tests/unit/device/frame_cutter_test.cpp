/*
 * Checks FrameCutter, which turns a raw byte stream into frames that begin with 0xA5 or 0xA6 and
 * end with 0x55, dropping bytes that fall outside frames. A shared table of cases is fed three
 * ways: whole, split at every position, and byte by byte, so each expectation must hold however
 * the reads are chunked. The cases establish that the length byte plays no part in cutting, that a
 * 0x55 third byte is data, and that a frame not ended by its 63rd byte is thrown away. Pending()
 * reports how many bytes of an unfinished frame the cutter holds between Feed calls.
 */
#include "device/frame_cutter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvk {
namespace {

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

Frames FeedAll(const Bytes& stream) {
    FrameCutter cutter;
    return cutter.Feed(stream);
}

// `size` bytes starting with `start`, filler in between, 0x55 last when `ended`.
Bytes LongFrame(size_t size, bool ended, uint8_t start = 0xA5) {
    // Filler 0x11 is neither a start byte nor an end byte, so the frame can only end at its last
    // byte; with ended false and size 63, the cutter reaches its limit instead.
    Bytes f(size, 0x11);
    f[0] = start;
    f[1] = 0x30;
    if (ended)
        f.back() = 0x55;
    return f;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct CutCase {
    const char* name;
    Bytes stream;
    Frames frames;
};

// Overflow cases traced: LongFrame(62, false) leaves 62 pending bytes, so the next byte is the
// 63rd; an 0xA5 there is not 0x55, so the frame is dropped and that 0xA5 is consumed with it, and
// the following 0x18 0x04 0x55 is noise unless a second 0xA5 comes first.
std::vector<CutCase> Cases() {
    return {
        {"noise before a hello is dropped",
         {0x00, 0xA5, 0x82, 0x05, 0x03, 0x55},
         {{0xA5, 0x82, 0x05, 0x03, 0x55}}},
        {"0x55 as third byte is data", {0xA5, 0x30, 0x55}, {}},
        {"0x55 as third byte, frame ends later",
         {0xA5, 0x30, 0x55, 0x04, 0x55},
         {{0xA5, 0x30, 0x55, 0x04, 0x55}}},
        {"shortest frame", {0xA5, 0x14, 0x04, 0x55}, {{0xA5, 0x14, 0x04, 0x55}}},
        {"phone frame starts with A6", {0xA6, 0x03, 0x05, 0x01, 0x55}, {{0xA6, 0x03, 0x05, 0x01, 0x55}}},
        {"start byte inside a frame is data", {0xA5, 0xA5, 0xA6, 0x55}, {{0xA5, 0xA5, 0xA6, 0x55}}},
        {"length byte is not used for cutting",
         {0xA5, 0x18, 0x09, 0x55, 0xA5, 0x19, 0x04, 0x55},
         {{0xA5, 0x18, 0x09, 0x55}, {0xA5, 0x19, 0x04, 0x55}}},
        {"bytes between frames are dropped",
         {0xA5, 0x14, 0x04, 0x55, 0x00, 0x55, 0x13, 0xA6, 0x01, 0x02, 0x55},
         {{0xA5, 0x14, 0x04, 0x55}, {0xA6, 0x01, 0x02, 0x55}}},
        {"lone end bytes make nothing", {0x55, 0x55, 0x55}, {}},
        {"63-byte frame ending in 0x55 is kept", LongFrame(63, true), {LongFrame(63, true)}},
        {"62-byte frame is kept", LongFrame(62, true), {LongFrame(62, true)}},
        {"63rd byte not 0x55 drops the frame", LongFrame(63, false), {}},
        {"after a dropped frame the next start begins afresh",
         Concat({LongFrame(63, false), {0x55, 0x00, 0xA5, 0x18, 0x04, 0x55}}),
         {{0xA5, 0x18, 0x04, 0x55}}},
        {"the byte that overflows is not a start byte",
         Concat({LongFrame(62, false), {0xA5, 0x18, 0x04, 0x55}}),
         {}},
        {"overflow then a fresh frame",
         Concat({LongFrame(62, false), {0xA5, 0xA5, 0x18, 0x04, 0x55}}),
         {{0xA5, 0x18, 0x04, 0x55}}},
        {"caller ID with digits",
         {0xA5, 0x30, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x08, 0x55},
         {{0xA5, 0x30, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x08, 0x55}}},
    };
}

TEST(FrameCutter, CutsStreamsIntoFrames) {
    for (const auto& c : Cases()) {
        EXPECT_EQ(FeedAll(c.stream), c.frames) << c.name;
    }
}

// Split points run from 0 to the full size, so empty spans are fed too; matching results prove
// that the cutter carries a partial frame across Feed calls.
TEST(FrameCutter, GivesTheSameFramesHoweverTheStreamIsSplit) {
    for (const auto& c : Cases()) {
        for (size_t at = 0; at <= c.stream.size(); ++at) {
            FrameCutter cutter;
            Frames got = cutter.Feed(std::span(c.stream.data(), at));
            Frames rest = cutter.Feed(std::span(c.stream.data() + at, c.stream.size() - at));
            got.insert(got.end(), rest.begin(), rest.end());
            EXPECT_EQ(got, c.frames) << c.name << ", split at " << at;
        }
        FrameCutter oneByOne;
        Frames got;
        for (uint8_t b : c.stream) {
            for (auto& f : oneByOne.Feed(std::span(&b, 1)))
                got.push_back(f);
        }
        EXPECT_EQ(got, c.frames) << c.name << ", byte by byte";
    }
}

// The leading 0x17 is noise and is not counted, so Pending() is 3 for A5 82 05; the frame's end
// byte empties it.
TEST(FrameCutter, KeepsAPartialFrameUntilItsEnd) {
    FrameCutter cutter;
    const Bytes head{0x17, 0xA5, 0x82, 0x05};
    EXPECT_TRUE(cutter.Feed(head).empty());
    EXPECT_EQ(cutter.Pending(), 3u);
    const Bytes tail{0x01, 0x55};
    EXPECT_EQ(cutter.Feed(tail), (Frames{{0xA5, 0x82, 0x05, 0x01, 0x55}}));
    EXPECT_EQ(cutter.Pending(), 0u);
}

}  // namespace
}  // namespace tvk

#include "engine/value/NodePool.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Register.h"
#include "engine/value/SpareTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// Bytes of `length` that differ from one text to the next, with a zero byte
// inside, so that a text left with bytes of the spare it came from shows.
std::string bytesOf(std::size_t length, char seed)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = i % 7 == 3 ? '\0' : static_cast<char>(seed + i % 23);
    return bytes;
}

} // namespace

// A text made where long texts were dropped before takes over their room:
// it must hold exactly its own bytes, shorter or longer than theirs, and so
// must a copy of a value that holds it.
TEST(SpareTexts, TextsMadeFromSpareOnesHoldExactlyTheirBytes)
{
    std::thread fresh([] {
        std::vector<std::size_t> lengths;
        for (std::size_t length = 0; length <= 70; ++length)
            lengths.push_back(length);
        lengths.push_back(300);
        for (std::size_t dropped : {16u, 17u, 32u, 33u, 40u, 64u}) {
            std::vector<std::string*> texts;
            for (std::size_t i = 0; i < lengths.size(); ++i)
                texts.push_back(newTextOf(bytesOf(dropped, 'a').data(), dropped));
            for (std::string* text : texts)
                dropText(text);
            for (std::size_t length : lengths) {
                std::string const bytes = bytesOf(length, static_cast<char>('A' + length % 26));
                std::string* text = newTextOf(bytes.data(), bytes.size());
                EXPECT_EQ(*text, bytes) << "made after texts of " << dropped << " bytes";
                EXPECT_EQ(text->c_str()[length], '\0') << "made after texts of " << dropped << " bytes";
                PNewValue holder(V_MAP);
                holder.SMap()["t"].data.text = text;
                holder.SMap()["t"].setKind(K_TEXT);
                PNewValue copy = holder;
                EXPECT_EQ(*copy.SMap()["t"].data.text, bytes);
                EXPECT_NE(copy.SMap()["t"].data.text, text);
            }
        }
    });
    fresh.join();
}

// A thread keeps spare texts up to its bound, only those worth their room,
// no more than it made itself when it frees what another made, and a new
// thread starts with none.
TEST(SpareTexts, ThreadsKeepABoundedNumberOfTextsOfBoundedRoom)
{
    std::vector<std::string*> made;
    std::thread maker([&] {
        std::string const bytes = bytesOf(40, 'x');
        for (std::size_t i = 0; i < sparetexts::MaxKept + 500; ++i)
            made.push_back(newTextOf(bytes.data(), bytes.size()));
        std::string const wide = bytesOf(sparetexts::MaxRoom + 1, 'w');
        std::string* tooWide = newTextOf(wide.data(), wide.size());
        dropText(tooWide);
        EXPECT_EQ(sparetexts::threadTexts.count, 0u) << "a text of more room than kept";
        std::string* local = newTextOf(bytes.data(), 5);
        dropText(local);
        EXPECT_EQ(sparetexts::threadTexts.count, 0u) << "a text held in its object";
    });
    maker.join();

    std::thread freer([&] {
        for (std::string* text : made)
            dropText(text);
        EXPECT_LE(sparetexts::threadTexts.count, sparetexts::FirstSize);
    });
    freer.join();

    std::thread owner([&] {
        std::string const bytes = bytesOf(30, 'o');
        for (std::string*& text : made)
            text = newTextOf(bytes.data(), bytes.size());
        for (std::string* text : made)
            dropText(text);
        EXPECT_EQ(sparetexts::threadTexts.count, nodepool::KeepsBlocks ? sparetexts::MaxKept : 0u);
    });
    owner.join();

    std::thread fresh([] { EXPECT_EQ(sparetexts::threadTexts.count, 0u); });
    fresh.join();
}

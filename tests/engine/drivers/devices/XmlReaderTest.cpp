// The bounded XML reader of the device replies.
#include "engine/drivers/devices/XmlReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv2core;

TEST(XmlReader, ReadsElementsAttributesAndDecodedText)
{
    // The root holds a prefixed child, an empty child and a CDATA child, so one parse covers both
    // quote styles, named entities, and decimal and hexadecimal references.
    std::string const text = "<?xml version=\"1.0\"?><!-- camera --><a:Root xmlns:a=\"urn:x\" k='v&amp;w'>"
                             "<b:Item token=\"T&quot;1\" other=\"2\">one &lt;&#65;&#x42;&gt;</b:Item>"
                             "<Item/><Data><![CDATA[<raw>&amp;]]></Data></a:Root>";
    auto root = XmlReader::parse(text);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "a:Root");
    EXPECT_EQ(root->localName(), "Root");
    ASSERT_TRUE(root->attribute("k"));
    EXPECT_EQ(*root->attribute("k"), "v&w");
    ASSERT_EQ(root->children.size(), 3u);
    // The lookup ignores the prefix and returns the first match, `b:Item`. The later `<Item/>` has
    // no `token` to dereference.
    XmlElement const* item = root->child("Item");
    ASSERT_TRUE(item);
    EXPECT_EQ(*item->attribute("token"), "T\"1");
    EXPECT_EQ(item->text, "one <AB>");
    // CDATA is taken literally, so `&amp;` stays five characters instead of becoming `&`.
    EXPECT_EQ(root->find("Data")->text, "<raw>&amp;");
    EXPECT_EQ(root->find("Missing"), nullptr);
}

TEST(XmlReader, RefusesWhatIsNotAWellFormedDocumentWithinItsLimits)
{
    std::string deep;
    // Counting with `<=` nests one element more than `MaxDepth`. The tags balance, so depth is the
    // only reason to refuse this text.
    for (std::size_t i = 0; i <= XmlReader::MaxDepth; ++i)
        deep += "<a>";
    for (std::size_t i = 0; i <= XmlReader::MaxDepth; ++i)
        deep += "</a>";
    std::string const cases[] = {
        "",
        "plain text",
        "<a><b></a></b>",
        "<a>",
        "<a x=1/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a>&unknown;</a>",
        "<a>&#0;</a>",
        "<a>&#x110000;</a>",
        "<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>",
        "<a></a><b></b>",
        "<a><!-- open </a>",
        deep,
    };
    for (std::string const& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(XmlReader::parse(text));
    }
    std::string fits;
    // Exactly `MaxDepth` levels must still parse, which pins the limit from the other side.
    for (std::size_t i = 0; i < XmlReader::MaxDepth; ++i)
        fits += "<a>";
    for (std::size_t i = 0; i < XmlReader::MaxDepth; ++i)
        fits += "</a>";
    EXPECT_TRUE(XmlReader::parse(fits));
}

TEST(XmlReader, EscapedTextReadsBackUnchanged)
{
    std::string const value = "a<b>&c\"d'e";
    EXPECT_EQ(xmlEscape(value), "a&lt;b&gt;&amp;c&quot;d&apos;e");
    // The value sits in a double-quoted attribute, where an unescaped `"` would end it early.
    auto root = XmlReader::parse("<v k=\"" + xmlEscape(value) + "\">" + xmlEscape(value) + "</v>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text, value);
    EXPECT_EQ(*root->attribute("k"), value);
}

#pragma once

#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"

#include <string>
#include <string_view>

namespace qv2core {

// A native function published to scripts with a parameter-list text: names
// separated by ",", a leading "*" passes the caller's variable by reference,
// a last name ending in "..." collects the remaining arguments into an array.
// It is called with the list of arguments and receives one map of named
// parameters.
//
// Only the parameter text travels in the binary forms and JSON: read back,
// the element has no native code (an extern function), prints "extern(...)"
// and yields the empty value when called.
class Function2 : public Value2 {
public:
    using Native = PNewValue (*)(PNewValue&);
    // The same function for a function of one number to one number: called
    // with its one argument read as a number, without a parameter map.
    using NumberFunction = double (*)(double);

    Function2() = default;

    // With a function the text is kept as a view and must outlive the
    // element (the libraries pass string literals); without one the element
    // keeps its own copy.
    static Value2* Create(Native function, std::string_view text, NumberFunction direct = nullptr);

    PNewValue execute(PNewValue& args) override;
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    Value2* clone() const override;
    vtype getvtype() const override;
    bool isExecutable() const override;
    bool getAs(void* out, vtype const& type) const override;
    bool set(void* in, vtype const& type) override;
    void* get() override;
    cJSON* jsonify() const override;
    void valFromJSON(cJSON* node) override;

    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    std::string_view text() const { return ownsText ? std::string_view(ownedText) : parameterText; }
    // The function of one number to one number, when it has one: a caller
    // that holds the one argument as a number may call it without a list.
    NumberFunction numberForm() const { return function ? numberFunction : nullptr; }

protected:
    // For a subclass that keeps its parameter text itself: the view the
    // binary and JSON forms write.
    void setParameterView(std::string_view view)
    {
        parameterText = view;
        ownsText = false;
    }

private:
    void makeTextOwned();

    Native function = nullptr;
    NumberFunction numberFunction = nullptr;
    std::string_view parameterText;
    std::string ownedText;
    bool ownsText = false;
};

} // namespace qv2core

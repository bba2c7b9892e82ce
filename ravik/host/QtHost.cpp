/*
 * Connects the plug-in interface to the framework and to Qt. Values cross through toPlugin and
 * fromPlugin; framework objects and QObjects travel to the plug-in inside wrappers, plug-in
 * objects travel to the framework inside a handle, and each is unwrapped on the way back. Type
 * descriptions are built on first request from Qt's meta objects or the framework's own type
 * information, then kept for the process; their accessors find the live object through the wrapper
 * at each call. Timers, posted actions and descriptor watches run from Qt's event loop.
 */
#include "ravik/host/QtHost.h"

#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/Dialogs.h"

#include <QColor>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <cstring>
#include <mutex>
#include <typeinfo>

namespace ravik {

namespace {

std::string bytes(QString const& text)
{
    return text.toUtf8().toStdString();
}

QString qtext(std::string const& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A framework object (or a QObject) seen by the plug-in.
class FrameworkObject : public rvk::Object {
public:
    FrameworkObject(std::shared_ptr<ravik::Object> object, QObject* qobject, std::shared_ptr<QObject> ownedQObject)
        : object(std::move(object)), qobject(qobject), ownedQObject(std::move(ownedQObject))
    {
    }
    std::string className() const override
    {
        if (object)
            return bytes(object->GetTypeInfo().FullName());
        return qobject ? qobject->metaObject()->className() : "";
    }

    // Null when a bare QObject is wrapped; otherwise it keeps the framework object alive.
    std::shared_ptr<ravik::Object> const object;
    // Becomes null when the QObject is destroyed, so accessors test it at each call.
    QPointer<QObject> qobject;
    // Keeps a QObject handed to wrap alive as long as the wrapper; null for objects made by adapt.
    std::shared_ptr<QObject> const ownedQObject;
};

class DictionaryObject final : public FrameworkObject, public rvk::DictionaryAccess {
public:
    // The base is initialised before dictionary_, so it copies the pointer before the move empties
    // the parameter.
    explicit DictionaryObject(std::shared_ptr<Dictionary> dictionary)
        : FrameworkObject(dictionary, nullptr, nullptr), dictionary_(std::move(dictionary))
    {
    }
    std::int64_t KeyCount() const override { return dictionary_->KeyCount(); }
    std::vector<rvk::Variant> Keys() const override
    {
        std::vector<rvk::Variant> keys;
        for (Variant const& key : dictionary_->Keys())
            keys.push_back(QtHost::toPlugin(key));
        return keys;
    }
    rvk::Variant Value(rvk::Variant const& key) const override
    {
        // A missing key yields Nil, the same answer as a key whose value is Nil.
        return QtHost::toPlugin(dictionary_->Lookup(QtHost::fromPlugin(key), Variant()));
    }
    void Value(rvk::Variant const& key, rvk::Variant const& value) override
    {
        dictionary_->Value(QtHost::fromPlugin(key), QtHost::fromPlugin(value));
    }

private:
    std::shared_ptr<Dictionary> dictionary_;
};

// The framework object a plug-in object wraps, if it wraps one. Only the
// two classes above do, and no other file can derive from them or make
// them, so the object's type tells them apart from every other plug-in
// object (a recorder's row, an engine value) without the search of the class
// tree a cast makes, some hundreds of instructions a call. Their type
// descriptions are this file's own objects, so their addresses are compared,
// not their names.
FrameworkObject const* asFramework(rvk::Object const& object)
{
    // typeid on the reference gives the object's dynamic type. A further wrapper class would need
    // its own test here, or its objects would be taken for plug-in objects.
    std::type_info const* const type = &typeid(object);
    if (type == &typeid(FrameworkObject))
        return static_cast<FrameworkObject const*>(&object);
    if (type == &typeid(DictionaryObject))
        return static_cast<DictionaryObject const*>(&object);
    return nullptr;
}

// A plug-in object held in a framework Variant.
class PluginHandle : public ravik::Object {
    RAVIK_OBJECT
public:
    explicit PluginHandle(std::shared_ptr<rvk::Object> object) : object(std::move(object)) {}
    PluginHandle() = default;
    std::shared_ptr<rvk::Object> object;
};

// The handle is tested first so that a plug-in gets back its own object and not a wrapper around
// the handle. The other branches make a new wrapper at each call, so two wrappers of one framework
// object are different pointers.
std::shared_ptr<rvk::Object> adapt(std::shared_ptr<ravik::Object> const& object)
{
    if (!object)
        return nullptr;
    if (auto handle = std::dynamic_pointer_cast<PluginHandle>(object))
        return handle->object;
    if (auto dictionary = std::dynamic_pointer_cast<Dictionary>(object))
        return std::make_shared<DictionaryObject>(dictionary);
    return std::make_shared<FrameworkObject>(object, dynamic_cast<QObject*>(object.get()), nullptr);
}

// The framework's name of a Qt type, as introspection reports it.
struct QtTypeName {
    int id;
    char const* name;
};
constexpr QtTypeName qtTypeNames[] = {
    {QMetaType::Bool, "Boolean"},   {QMetaType::SChar, "Int8"},     {QMetaType::Short, "Int16"},
    {QMetaType::Int, "Int32"},      {QMetaType::LongLong, "Int64"}, {QMetaType::UChar, "UInt8"},
    {QMetaType::UShort, "UInt16"},  {QMetaType::UInt, "UInt32"},    {QMetaType::ULongLong, "UInt64"},
    {QMetaType::Float, "Single"},   {QMetaType::Double, "Double"},  {QMetaType::QString, "String"},
    {QMetaType::QColor, "Color"},
};

char const* frameworkTypeName(int id)
{
    for (QtTypeName const& t : qtTypeNames) {
        if (t.id == id)
            return t.name;
    }
    return nullptr;
}

// The result has to be of `type` itself, because the method call in describeMeta passes its data()
// as a raw argument.
QVariant toQVariant(rvk::Variant const& value, QMetaType type)
{
    if (type.id() == QMetaType::QColor)
        return QVariant(Color(static_cast<std::uint32_t>(value.UInt64Value())).toQColor());
    if (type.id() == QMetaType::QString)
        return QVariant(qtext(value.StringValue()));
    if (type.flags() & QMetaType::IsEnumeration) {
        QVariant v(qlonglong(value.Int64Value()));
        v.convert(QMetaType::fromType<int>());
        // An enumeration may be narrower than int. The value is copied into a default-made
        // instance of the enum, no more bytes than it holds: for a one-byte enum that is the first
        // byte of n, the low one on a little-endian machine.
        QVariant typed(type, nullptr);
        int const n = v.toInt();
        std::memcpy(typed.data(), &n, std::min<qsizetype>(type.sizeOf(), sizeof n));
        return typed;
    }
    QVariant v;
    switch (value.Type()) {
    case rvk::Variant::TypeBoolean: v = QVariant(value.BooleanValue()); break;
    case rvk::Variant::TypeSingle: case rvk::Variant::TypeDouble: v = QVariant(value.DoubleValue()); break;
    case rvk::Variant::TypeString: v = QVariant(qtext(value.StringValue())); break;
    default:
        v = value.IsUnsigned() ? QVariant(qulonglong(value.UInt64Value())) : QVariant(qlonglong(value.Int64Value()));
        break;
    }
    // A value that does not convert becomes the type's default value instead of a variant of the
    // wrong type.
    if (!v.convert(type))
        return QVariant(type, nullptr);
    return v;
}

rvk::Variant fromQVariant(QVariant const& v)
{
    int const id = v.metaType().id();
    if (id == QMetaType::QColor)
        return rvk::Variant(rvk::Variant::Color{Color::fromQColor(v.value<QColor>()).Value()});
    if (v.metaType().flags() & QMetaType::IsEnumeration) {
        // Zeroed first, since a narrower enum fills only its own bytes: a two-byte enum of value 3
        // gives n == 3 on a little-endian machine.
        int n = 0;
        std::memcpy(&n, v.constData(), std::min<qsizetype>(v.metaType().sizeOf(), sizeof n));
        return rvk::Variant(std::int64_t(n));
    }
    switch (id) {
    case QMetaType::UnknownType: case QMetaType::Void: return rvk::Variant();
    case QMetaType::Bool: return rvk::Variant(v.toBool());
    case QMetaType::UChar: case QMetaType::UShort: case QMetaType::UInt: return rvk::Variant(std::uint32_t(v.toUInt()));
    case QMetaType::ULongLong: return rvk::Variant(std::uint64_t(v.toULongLong()));
    case QMetaType::Float: return rvk::Variant(v.toFloat());
    case QMetaType::Double: return rvk::Variant(v.toDouble());
    case QMetaType::QString: return rvk::Variant(bytes(v.toString()));
    default: break;
    }
    // The signed integer types arrive here and go out as Int64, an Int property included. A type
    // without a whole-number reading goes out as text.
    bool ok = false;
    qlonglong const n = v.toLongLong(&ok);
    if (ok)
        return rvk::Variant(std::int64_t(n));
    return rvk::Variant(bytes(v.toString()));
}

// Null for a plug-in's own object and for a wrapped QObject that is gone; the accessors below then
// answer Nil or do nothing.
QObject* qobjectOf(rvk::Object& object)
{
    FrameworkObject const* const framework = asFramework(object);
    return framework ? framework->qobject.data() : nullptr;
}

// Describes the properties and methods a class adds to QObject. Each accessor holds only an index
// and looks it up again in the live object's meta object; base members keep their index in derived
// classes, so the description also works for an object of a derived class.
std::shared_ptr<rvk::TypeDescription const> describeMeta(QMetaObject const& meta)
{
    auto type = std::make_shared<rvk::TypeDescription>();
    type->name = meta.className();
    // Starting at QObject's own count leaves out objectName; the index stays absolute, as the
    // lookups in the accessors need.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
        QMetaProperty const p = meta.property(i);
        rvk::PropertyDescription d;
        d.name = p.name();
        d.isPublic = p.isScriptable();
        d.isEnum = p.isEnumType();
        char const* name = frameworkTypeName(p.metaType().id());
        d.isPrimitive = d.isEnum || name != nullptr;
        d.typeName = d.isEnum ? p.enumerator().name() : name ? name : p.typeName();
        int const index = i;
        d.get = [index](rvk::Object& o) {
            QObject* q = qobjectOf(o);
            return q ? fromQVariant(q->metaObject()->property(index).read(q)) : rvk::Variant();
        };
        if (p.isWritable()) {
            d.set = [index](rvk::Object& o, rvk::Variant const& v) {
                if (QObject* q = qobjectOf(o)) {
                    QMetaProperty const property = q->metaObject()->property(index);
                    property.write(q, toQVariant(v, property.metaType()));
                }
            };
        }
        type->properties.push_back(std::move(d));
    }
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        QMetaMethod const m = meta.method(i);
        if (m.methodType() == QMetaMethod::Signal || m.methodType() == QMetaMethod::Constructor)
            continue;
        rvk::MethodDescription d;
        d.name = m.name().toStdString();
        d.isPublic = m.access() == QMetaMethod::Public;
        for (int k = 0; k < m.parameterCount(); ++k) {
            char const* name = frameworkTypeName(m.parameterType(k));
            d.parameterTypes.push_back(name ? name : m.parameterMetaType(k).name());
        }
        if (m.returnType() != QMetaType::Void) {
            char const* name = frameworkTypeName(m.returnType());
            d.returnType = name ? name : m.returnMetaType().name();
        }
        int const index = i;
        d.invoke = [index](rvk::Object* self, std::vector<rvk::Variant> const& args) {
            QObject* q = self ? qobjectOf(*self) : nullptr;
            if (!q)
                return rvk::Variant();
            QMetaMethod const method = q->metaObject()->method(index);
            std::vector<QVariant> storage;
            // Room for the result and the arguments is reserved at once: argv points into the
            // variants, and small values live inside the variant itself, so a reallocation would
            // leave those pointers dangling.
            storage.reserve(std::size_t(method.parameterCount()) + 1);
            storage.emplace_back(method.returnMetaType(), nullptr);
            // qt_metacall expects the place for the result first, null for a void method, and then
            // one pointer per parameter.
            std::vector<void*> argv{method.returnType() == QMetaType::Void ? nullptr : storage.back().data()};
            for (int k = 0; k < method.parameterCount(); ++k) {
                // Missing arguments are filled from Nil and surplus ones ignored: a method of two
                // parameters called with one gets a second made from Nil.
                storage.push_back(toQVariant(k < int(args.size()) ? args[std::size_t(k)] : rvk::Variant(),
                                             method.parameterMetaType(k)));
                argv.push_back(storage.back().data());
            }
            // Called directly, so the method runs on the calling thread, whatever thread the
            // object belongs to.
            q->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv.data());
            return method.returnType() == QMetaType::Void ? rvk::Variant() : fromQVariant(storage.front());
        };
        type->methods.push_back(std::move(d));
    }
    return type;
}

// The framework classes' own type information knows properties only; the
// Timer's members that scripts use are described here.
std::shared_ptr<rvk::TypeDescription const> describeTimer()
{
    auto type = std::make_shared<rvk::TypeDescription>();
    type->name = "Timer";
    auto timerOf = [](rvk::Object& o) { return std::dynamic_pointer_cast<Timer>(QtHost::frameworkObject(o)); };
    rvk::PropertyDescription period;
    period.name = "Period";
    period.typeName = "Int32";
    period.get = [timerOf](rvk::Object& o) {
        auto t = timerOf(o);
        return t ? rvk::Variant(std::int32_t(t->Period())) : rvk::Variant();
    };
    period.set = [timerOf](rvk::Object& o, rvk::Variant const& v) {
        if (auto t = timerOf(o))
            t->Period(v.Int32Value());
    };
    type->properties.push_back(period);
    rvk::PropertyDescription mode;
    mode.name = "RunMode";
    mode.typeName = "RunModes";
    mode.isEnum = true;
    mode.get = [timerOf](rvk::Object& o) {
        auto t = timerOf(o);
        return t ? rvk::Variant(std::int64_t(t->RunMode())) : rvk::Variant();
    };
    mode.set = [timerOf](rvk::Object& o, rvk::Variant const& v) {
        if (auto t = timerOf(o))
            t->RunMode(Timer::RunModes(v.Int64Value()));
    };
    type->properties.push_back(mode);
    rvk::MethodDescription reset;
    reset.name = "Reset";
    reset.invoke = [timerOf](rvk::Object* self, std::vector<rvk::Variant> const&) {
        if (auto t = self ? timerOf(*self) : nullptr)
            t->Reset();
        return rvk::Variant();
    };
    type->methods.push_back(reset);
    return type;
}

std::shared_ptr<rvk::TypeDescription const> describeFramework(TypeInfo const& info)
{
    auto type = std::make_shared<rvk::TypeDescription>();
    type->name = bytes(info.Name());
    for (PropertyInfo const* p : info.GetProperties()) {
        rvk::PropertyDescription d;
        d.name = bytes(p->Name());
        QString const typeName = p->TypeName();
        d.isPrimitive = p->PropertyType().BaseType() == nullptr && typeName != QLatin1String("Array") &&
                        typeName != QLatin1String("Object") && typeName != QLatin1String("Variant");
        d.typeName = typeName == QLatin1String("Integer") ? "Int64" : bytes(typeName);
        // The accessor keeps the bare pointer p, so the PropertyInfo must outlive the description,
        // which is kept for the process.
        if (p->CanRead())
            d.get = [p](rvk::Object& o) {
                auto object = QtHost::frameworkObject(o);
                return object ? QtHost::toPlugin(p->Value(*object)) : rvk::Variant();
            };
        if (p->CanWrite())
            d.set = [p](rvk::Object& o, rvk::Variant const& v) {
                if (auto object = QtHost::frameworkObject(o))
                    p->Value(*object, QtHost::fromPlugin(v));
            };
        type->properties.push_back(std::move(d));
    }
    return type;
}

// Descriptions are made once per class and kept: method entries handed out
// stay valid for the process.
std::mutex describedLock;
// Keyed by the address of a QMetaObject or a TypeInfo, one description for each class.
std::map<void const*, std::shared_ptr<rvk::TypeDescription const>> described;

template <class Make>
std::shared_ptr<rvk::TypeDescription const> cached(void const* key, Make make)
{
    // The lock is held while make runs, so make must not come back into cached: the mutex is not
    // recursive. If make throws, the slot stays empty and the next call tries again.
    std::lock_guard lock(describedLock);
    auto& slot = described[key];
    if (!slot)
        slot = make();
    return slot;
}

} // namespace

TypeInfo const& PluginHandle::StaticType()
{
    static TypeInfo const info(QStringLiteral("RI20.Object"), &Object::StaticType(), nullptr);
    return info;
}

// A QTimer with the action it is to run next; slots are kept and reused after they fire or are
// stopped.
struct QtHost::TimerSlot {
    QTimer timer;
    TimerId id = 0;
    std::function<void()> action;
};

QtHost::QtHost() = default;

QtHost::~QtHost()
{
    // Both hold bare pointers into timerSlots_, which owns the slots, so they are emptied first.
    timers_.clear();
    idleTimers_.clear();
    timerSlots_.clear();
    if (Host::current() == this)
        Host::setCurrent(nullptr);
}

TypeInfo const* QtHost::frameworkClass(std::string_view name) const
{
    QString const wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (TypeInfo const* known : {&Dictionary::StaticType(), &Timer::StaticType(), &JSONItem::StaticType()}) {
        if (wanted.compare(known->FullName(), Qt::CaseInsensitive) == 0)
            return known;
    }
    return Introspection::FindClass(wanted);
}

bool QtHost::hasClass(std::string_view name) const
{
    return registry_.findClass(name) != nullptr || addedClass(name) != nullptr || frameworkClass(name) != nullptr;
}

// Uses the order of hasClass: registered classes, then added ones, then the framework's. The first
// match decides, so a registered class without a creator gives nullptr even if a later source
// knows the name, and hasClass can be true for it.
std::shared_ptr<rvk::Object> QtHost::createInstance(std::string_view name)
{
    if (rvk::ClassDefinition const* c = registry_.findClass(name))
        return c->create ? c->create() : nullptr;
    if (auto const* create = addedClass(name))
        return *create ? (*create)() : nullptr;
    TypeInfo const* type = frameworkClass(name);
    return type ? adapt(type->CreateInstance()) : nullptr;
}

std::shared_ptr<rvk::TypeDescription const> QtHost::typeOf(rvk::Object& object)
{
    FrameworkObject const* const framework = asFramework(object);
    if (!framework)
        return object.describe();
    // The meta object comes first, so a framework object that is also a QObject is described by
    // its Qt members.
    if (framework->qobject)
        return cached(framework->qobject->metaObject(), [&] { return describeMeta(*framework->qobject->metaObject()); });
    if (!framework->object)
        return nullptr;
    TypeInfo const& info = framework->object->GetTypeInfo();
    if (&info == &Timer::StaticType())
        return cached(&info, describeTimer);
    return cached(&info, [&] { return describeFramework(info); });
}

void QtHost::messageBox(std::string const& text)
{
    MessageBox(qtext(text));
}

rvk::Host::TimerId QtHost::startTimer(int milliseconds, std::function<void()> action)
{
    TimerSlot* slot = nullptr;
    // A spare slot already has its QTimer set up and connected. The connection captures the slot's
    // address, which the unique_ptr keeps fixed while the container grows.
    if (!idleTimers_.empty()) {
        slot = idleTimers_.back();
        idleTimers_.pop_back();
    } else {
        slot = timerSlots_.emplace_back(std::make_unique<TimerSlot>()).get();
        slot->timer.setSingleShot(true);
        QObject::connect(&slot->timer, &QTimer::timeout, &slot->timer, [this, slot] { fire(*slot); });
    }
    // Each start takes a new id even when the slot is reused, so an old id cannot stop the timer
    // that now holds the slot: if id 5 has fired and its slot serves id 6, stopTimer(5) finds
    // nothing.
    TimerId const id = nextTimer_++;
    slot->id = id;
    slot->action = std::move(action);
    timers_[id] = slot;
    slot->timer.start(std::max(milliseconds, 0));
    return id;
}

void QtHost::fire(TimerSlot& slot)
{
    // The slot is free again before the action runs: the action may start
    // timers of its own.
    timers_.erase(slot.id);
    // Moved out because the action may start a timer that takes this very slot and assigns its
    // action, which would destroy the function while it runs.
    std::function<void()> action = std::move(slot.action);
    slot.action = nullptr;
    idleTimers_.push_back(&slot);
    if (action)
        action();
}

void QtHost::stopTimer(TimerId id)
{
    // An id that has fired or was stopped is ignored, also when an action stops its own timer.
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    TimerSlot* slot = it->second;
    timers_.erase(it);
    // The pending time-out has to end before the slot is spare; dropping the action also frees
    // what it captured.
    slot->timer.stop();
    slot->action = nullptr;
    idleTimers_.push_back(slot);
}

// The action runs later from the event loop of the application's thread, also when posted from
// that thread. Returns false when there is no application to run it.
bool QtHost::post(std::function<void()> action)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    return QMetaObject::invokeMethod(application, std::move(action), Qt::QueuedConnection);
}

rvk::Host::WatchId QtHost::watchReadable(int fd, std::function<void()> readable)
{
    if (fd < 0 || !readable)
        return 0;
    WatchId const id = nextWatch_++;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [readable = std::move(readable)] { readable(); });
    watches_[id] = std::move(notifier);
    return id;
}

void QtHost::unwatch(WatchId id)
{
    auto it = watches_.find(id);
    if (it == watches_.end())
        return;
    // The action may be the one that ends its own watch: the notifier goes
    // once the signal has returned.
    it->second->setEnabled(false);
    // Ownership is given up first, or erasing the entry would delete the notifier during its own
    // signal, along with the running closure.
    it->second.release()->deleteLater();
    watches_.erase(it);
}

rvk::Variant QtHost::toPlugin(Variant const& value)
{
    switch (value.Type()) {
    case Variant::TypeNil: return rvk::Variant();
    case Variant::TypeInt32: return rvk::Variant(value.Int32Value());
    case Variant::TypeInt64: return rvk::Variant(std::int64_t(value.Int64Value()));
    case Variant::TypeSingle: return rvk::Variant(value.SingleValue());
    case Variant::TypeDouble: return rvk::Variant(value.DoubleValue());
    case Variant::TypeString: return rvk::Variant(bytes(value.StringValue()));
    case Variant::TypeBoolean: return rvk::Variant(value.BooleanValue());
    case Variant::TypeColor: return rvk::Variant(rvk::Variant::Color{value.ColorValue().Value()});
    case Variant::TypeObject: return rvk::Variant(adapt(value.ObjectValue()));
    case Variant::TypePtr: return rvk::Variant::FromPtr(value.PtrValue());
    default: break;
    }
    if (std::shared_ptr<Array> array = value.ArrayValue()) {
        // The array is copied element by element with its element type, nested arrays included, so
        // changes on one side do not reach the other.
        auto converted = std::make_shared<rvk::Array>(array->ElementType());
        for (qsizetype i = 0; i < array->Count(); ++i)
            converted->Add(toPlugin(array->At(i)));
        return rvk::Variant(converted);
    }
    return rvk::Variant(bytes(value.StringValue()));
}

Variant QtHost::fromPlugin(rvk::Variant const& value)
{
    switch (value.Type()) {
    case rvk::Variant::TypeNil: return Variant();
    case rvk::Variant::TypeInt32: return Variant(value.Int32Value());
    case rvk::Variant::TypeInt64:
        // The type code is the same for both, so signedness has to be asked for; read as signed, a
        // number of 2^63 or more would not keep its value.
        return value.IsUnsigned() ? Variant(value.UInt64Value()) : Variant(value.Int64Value());
    case rvk::Variant::TypeSingle: return Variant(value.SingleValue());
    case rvk::Variant::TypeDouble: return Variant(value.DoubleValue());
    case rvk::Variant::TypeString: return Variant(qtext(value.StringValue()));
    case rvk::Variant::TypeBoolean: return Variant(value.BooleanValue());
    case rvk::Variant::TypeColor: return Variant(Color(value.ColorValue().value));
    case rvk::Variant::TypePtr: return Variant::FromPtr(value.PtrValue());
    case rvk::Variant::TypeObject: {
        // A wrapped framework object comes back as itself. Anything else, a wrapped bare QObject
        // included, is put in a handle that adapt opens again.
        std::shared_ptr<rvk::Object> object = value.ObjectValue();
        if (std::shared_ptr<Object> framework = frameworkObject(*object))
            return Variant(framework);
        return Variant(std::make_shared<PluginHandle>(object));
    }
    default: break;
    }
    if (std::shared_ptr<rvk::Array> array = value.ArrayValue()) {
        auto converted = std::make_shared<Array>(array->ElementType());
        for (std::int64_t i = 0; i <= array->UBound(); ++i)
            converted->Add(fromPlugin(array->At(i)));
        return Variant(converted);
    }
    return Variant();
}

std::shared_ptr<rvk::Object> QtHost::wrap(std::shared_ptr<QObject> object)
{
    QObject* raw = object.get();
    return std::make_shared<FrameworkObject>(nullptr, raw, std::move(object));
}

// Null for a plug-in's own object and for a wrapped bare QObject, whose object field is empty.
std::shared_ptr<Object> QtHost::frameworkObject(rvk::Object const& object)
{
    FrameworkObject const* const framework = asFramework(object);
    return framework ? framework->object : nullptr;
}

} // namespace ravik

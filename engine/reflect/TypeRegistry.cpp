/*
 * Keeps the table of reflected types and turns JSON content into field values and bound
 * operations. Lookups go by name or C++ type, and member searches climb from a type to its bases.
 * loadFields finds a field by name and runs its loader, which reports problems through the
 * FieldContext rather than by throwing; loadOperationList resolves targets and operations at load
 * time. sendMessage uses the same operation tables at run time to call an operation by name on an
 * object's components.
 */
#include "engine/reflect/TypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/frame/Lifecycle.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {

const char* argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "none";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::Bool: return "bool";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object";
        case ArgKind::Record: return "record";
    }
    return "?";
}

// Searches the type itself before its bases, so a derived type's field hides a base field of the
// same name.
const FieldInfo* TypeInfo::findField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (const auto& f : t->fields) {
            if (f.name == field) return &f;
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view operation) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (const auto& op : t->operations) {
            if (op.name == operation) return &op;
        }
    }
    return nullptr;
}

// Compares addresses, which works because insert keeps one TypeInfo per C++ type. A type counts as
// being itself.
bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t == &other) return true;
    }
    return false;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

// byName_ owns the entries and byType_ points into them. Registering a C++ type again returns its
// first entry and ignores the new name; existed tells the caller which case it was.
TypeInfo& TypeRegistry::insert(std::string name, std::type_index type, bool* existed) {
    if (auto it = byType_.find(type); it != byType_.end()) {
        *existed = true;
        return *it->second;
    }
    // Thrown before either map changes, so a name clash leaves the registry as it was.
    if (byName_.count(name)) throw std::logic_error("two types registered as " + name);
    *existed = false;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo& ref = *info;
    byType_[type] = &ref;
    // The TypeInfo sits on the heap, so moving its owner into the map leaves ref and the pointer
    // in byType_ valid. The name is moved last because the steps above still read it.
    byName_[std::move(name)] = std::move(info);
    return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> types;
    types.reserve(byName_.size());
    for (const auto& [name, info] : byName_) types.push_back(info.get());
    // Sorted by name so that callers get the same order whatever order the map iterates in.
    std::sort(types.begin(), types.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return types;
}

// Returns null for a type registered without a factory. Otherwise the new component is stamped
// with its type, so that it can be reflected later from a plain Component pointer.
std::unique_ptr<Component> TypeRegistry::create(const TypeInfo& type) const {
    if (!type.create) return nullptr;
    auto c = type.create();
    c->type_ = &type;
    return c;
}

// Returns whether some component has the operation, not whether it succeeded: a call that throws
// is logged against its component, counts as received, and the remaining components still get
// theirs. An inactive object receives nothing.
bool sendMessage(GameObject& object, std::string_view operation, const Arg& arg) {
    if (!object.activeInHierarchy()) return false;
    bool received = false;
    // Copy: an operation may add components.
    std::vector<Ref<Component>> targets;
    for (const auto& c : object.components()) targets.emplace_back(c.get());
    for (auto& ref : targets) {
        Component* c = ref.get();
        // An earlier operation in this loop may have destroyed this component, in which case its
        // Ref reads null.
        if (!c || !c->typeInfo()) continue;
        const OperationInfo* op = c->typeInfo()->findOperation(operation);
        if (!op) continue;
        received = true;
        try {
            op->call(*c, arg);
        } catch (...) {
            reportCallbackError(c, std::string(operation).c_str(), std::current_exception());
        }
    }
    return received;
}

namespace detail {

std::string jsonKind(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "bool";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "int";
        case nlohmann::json::value_t::number_float: return "float";
        case nlohmann::json::value_t::string: return "string";
        case nlohmann::json::value_t::array: return "list";
        case nlohmann::json::value_t::object: return "object";
        default: return "value";
    }
}

// Describes a value for error messages: an array of three elements gives "a list of 3", a string
// gives "string".
std::string shapeOf(const FieldValue& value) {
    return value.isArray() ? "a list of " + std::to_string(value.size()) : value.kind();
}

namespace {
template <class F>
bool loadFloating(F& out, const FieldValue& value, FieldContext& ctx) {
    const double d = value.asDouble();
    // Checked as a double before narrowing, since 1e39 is finite as a double but beyond the
    // largest float. On failure out keeps its old value.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<F>::max())) {
        ctx.fail("expected a finite number, got " + value.json().dump());
        return false;
    }
    out = static_cast<F>(d);
    return true;
}

// Returns -1 for anything but a hex digit, so a sign or space cannot slip through as it could with
// the standard number parsers.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool loadNumber(float& out, const FieldValue& v, FieldContext& ctx) { return loadFloating(out, v, ctx); }
bool loadNumber(double& out, const FieldValue& v, FieldContext& ctx) { return loadFloating(out, v, ctx); }

bool loadInteger(int64_t& out, int64_t lowest, int64_t highest, const FieldValue& value, FieldContext& ctx) {
    const nlohmann::json& v = value.json();
    // The JSON library stores large positive numbers as unsigned. Comparing those as uint64_t
    // stops a value above the int64_t range from wrapping to a negative one and passing. The cast
    // of highest relies on it not being negative.
    const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(highest)
                                             : v.get<int64_t>() >= lowest && v.get<int64_t>() <= highest;
    if (!fits) {
        ctx.fail("expected an int from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", got " +
                 v.dump());
        return false;
    }
    out = v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>();
    return true;
}

// Exactly "#RRGGBB" or "#RRGGBBAA": hex digits only, no signs or spaces.
bool loadColor(Color& out, const FieldValue& value, FieldContext& ctx) {
    const nlohmann::json& v = value.json();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The length test comes first, so s[0] is read only from a non-empty string. Both lengths
        // are odd, which also keeps s[i + 1] inside the string in the loop below.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // Alpha starts at 255, so the six-digit form is opaque.
        unsigned channel[4] = {0, 0, 0, 255};
        for (size_t i = 1; ok && i < s.size(); i += 2) {
            const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
            ok = hi >= 0 && lo >= 0;
            // Positions 1, 3, 5 and 7 map to channels 0 to 3 by integer division. "#FF8000" gives
            // 255, 128, 0 and the default alpha 255. After a bad digit the value stored here is
            // meaningless, but ok is false and it is dropped.
            channel[i / 2] = static_cast<unsigned>(hi * 16 + lo);
        }
        if (ok) {
            out = {channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f};
            return true;
        }
        ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
        return false;
    }
    // A list of three numbers leaves the fourth, alpha, at 1. Anything else that is not a string
    // must load as four floats.
    float c[4] = {1, 1, 1, 1};
    if (v.is_array() && v.size() == 3) {
        if (!loadFloats<3>(c, v, ctx)) return false;
    } else if (!loadFloats<4>(c, v, ctx)) {
        return false;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// A null result has two meanings, told apart by ok: JSON null is an accepted "no object" with ok
// true, while a wrong kind or an unknown path is reported and sets ok false.
GameObject* loadObjectPath(const FieldValue& value, FieldContext& ctx, bool& ok) {
    const nlohmann::json& v = value.json();
    ok = true;
    if (v.is_null()) return nullptr;
    if (!v.is_string()) {
        ctx.fail("expected an object path, got " + jsonKind(v));
        ok = false;
        return nullptr;
    }
    GameObject* o = ctx.findObject(v.get<std::string>());
    if (!o) {
        ctx.fail("no object at path '" + v.get<std::string>() + "'");
        ok = false;
    }
    return o;
}

namespace {
// Here v is null when the entry has no "arg" key, which differs from a key holding JSON null. An
// operation without an argument accepts both; the others need the key.
bool loadBoundArg(Arg& out, ArgKind kind, const nlohmann::json* v, FieldContext& ctx) {
    if (kind == ArgKind::None) {
        if (v && !v->is_null()) return ctx.fail("this operation takes no argument"), false;
        out = std::monostate{};
        return true;
    }
    if (!v) return ctx.fail(std::string("missing argument of kind ") + argKindName(kind)), false;
    // A case whose value has the wrong JSON kind breaks out to the shared mismatch message after
    // the switch. Float takes whole numbers too, so 3 loads as 3.0, but Int refuses 3.0.
    switch (kind) {
        case ArgKind::Int:
            if (!v->is_number_integer()) break;
            out = static_cast<int>(v->get<int64_t>());
            return true;
        case ArgKind::Float:
            if (!v->is_number()) break;
            out = v->get<float>();
            return true;
        case ArgKind::Bool:
            if (!v->is_boolean()) break;
            out = v->get<bool>();
            return true;
        case ArgKind::String:
            if (!v->is_string()) break;
            out = v->get<std::string>();
            return true;
        case ArgKind::Object: {
            bool ok = true;
            // JSON null passes here and binds an empty reference as the argument.
            GameObject* o = loadObjectPath(*v, ctx, ok);
            if (!ok) return false;
            out = Ref<GameObject>(o);
            return true;
        }
        default: return ctx.fail("record arguments cannot be bound in content"), false;
    }
    ctx.fail(std::string("argument should be ") + argKindName(kind) + ", got " + jsonKind(*v));
    return false;
}
}  // namespace

bool loadOperationList(OperationList& out, const FieldValue& value, FieldContext& ctx) {
    const nlohmann::json& v = value.json();
    if (!v.is_array()) return ctx.fail("expected a list of bound operations, got " + jsonKind(v)), false;
    // Calls gather in a local list and reach out only once the whole array has loaded, so an error
    // in a later entry leaves out without the earlier ones.
    OperationList list;
    const TypeRegistry& registry = TypeRegistry::instance();
    for (const auto& entry : v) {
        if (!entry.is_object() || !entry.contains("target") || !entry.contains("operation")) {
            return ctx.fail("a bound operation needs \"target\" and \"operation\""), false;
        }
        const auto componentName = entry.find("component");
        if (componentName != entry.end() && !componentName->is_string())
            return ctx.fail("\"component\" should be a type name, got " + jsonKind(*componentName)), false;
        if (!entry["operation"].is_string())
            return ctx.fail("\"operation\" should be an operation name, got " + jsonKind(entry["operation"])), false;
        // Without a "component" key the call is for the scene object itself, using the operations
        // registered for GameObject.
        std::string component = componentName != entry.end() ? componentName->get<std::string>() : "GameObject";
        std::string opName = entry["operation"].get<std::string>();
        const TypeInfo* type = registry.find(component);
        if (!type) return ctx.fail("unknown component type '" + component + "'"), false;
        // "@Type": the scene's single instance of a component type, found when the call runs.
        if (entry["target"].is_string() && entry["target"].get<std::string>().rfind('@', 0) == 0) {
            // The name after "@" repeats the component key, and the two must agree. With target
            // "@GameManager", an entry without a component key fails, since the component then
            // defaults to "GameObject".
            const std::string named = entry["target"].get<std::string>().substr(1);
            if (named != component) {
                return ctx.fail("target '@" + named + "' must name the call's component, '" + component + "'"), false;
            }
            if (component == "GameObject") return ctx.fail("target '@GameObject' names no component type"), false;
            const OperationInfo* op = type->findOperation(opName);
            if (!op) return ctx.fail(component + " has no operation '" + opName + "'"), false;
            Arg arg;
            if (!loadBoundArg(arg, op->arg, entry.contains("arg") ? &entry["arg"] : nullptr, ctx)) return false;
            // The target reference stays empty and the type goes in as sceneInstance, which tells
            // the call to look up its receiver when it runs. The operation and argument are still
            // checked now, so mistakes show at load.
            list.addCall({Ref<Object>(), op, std::move(arg), type});
            continue;
        }
        bool ok = true;
        GameObject* target = loadObjectPath(entry["target"], ctx, ok);
        if (!ok) return false;
        // loadObjectPath accepts null, but a call has to have a receiver, so null is refused here.
        if (!target) return ctx.fail("a bound operation needs a target"), false;
        Object* receiver = target;
        if (component != "GameObject") {
            receiver = target->getComponent(*type);
            if (!receiver) return ctx.fail("object '" + target->name() + "' has no " + component), false;
        }
        const OperationInfo* op = type->findOperation(opName);
        if (!op) return ctx.fail(component + " has no operation '" + opName + "'"), false;
        Arg arg;
        if (!loadBoundArg(arg, op->arg, entry.contains("arg") ? &entry["arg"] : nullptr, ctx)) return false;
        list.addCall({Ref<Object>(receiver), op, std::move(arg)});
    }
    // Appends to whatever out already holds instead of replacing it.
    for (const auto& call : list.calls()) out.addCall(call);
    return true;
}

// Wraps the context so that a failing field names itself.
class NamedFieldContext : public FieldContext {
public:
    NamedFieldContext(FieldContext& inner, std::string field) : inner_(inner), field_(std::move(field)) {}
    GameObject* findObject(std::string_view path) override { return inner_.findObject(path); }
    std::shared_ptr<Asset> findAsset(std::string_view kind, std::string_view name) override {
        return inner_.findAsset(kind, name);
    }
    void fail(std::string message) override {
        failed = true;
        // Contexts nest when a field's loader loads fields of its own, so the message builds up
        // the path from the outside in: field 'a': field 'b': the problem.
        inner_.fail("field '" + field_ + "': " + message);
    }
    bool failed = false;

private:
    FieldContext& inner_;
    std::string field_;
};

// Goes on after a bad or unknown field so that one load reports them together. Fields that load
// are written to target even when the result is false. The caller must pass a target that really
// is of the given type, as the void pointer cannot be checked.
bool loadFields(const TypeInfo& type, void* target, const FieldValue& value, FieldContext& ctx) {
    const nlohmann::json& v = value.json();
    if (!v.is_object()) return ctx.fail("expected an object of fields, got " + jsonKind(v)), false;
    bool ok = true;
    for (const auto& [name, value] : v.items()) {
        const FieldInfo* field = type.findField(name);
        if (!field) {
            ctx.fail("unknown field '" + name + "'");
            ok = false;
            continue;
        }
        // A fresh wrapper per field keeps its failed flag separate from the others. The flag is
        // how a failure is noticed here, so a field loader must report through the context it was
        // given.
        NamedFieldContext named(ctx, name);
        field->load(target, value, named);
        ok = ok && !named.failed;
    }
    return ok;
}

}  // namespace detail
}  // namespace engine

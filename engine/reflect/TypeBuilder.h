/*
 * Turns a class's static reflect function into tables that can load its fields from JSON and call
 * its methods by name. TypeRegistry::add creates the table and hands reflect a TypeBuilder, which
 * appends one type-erased loader for a field and one type-erased caller for an operation. The
 * loader uses the FieldCodec picked by the member's type; the caller unpacks its argument with the
 * ArgTraits picked by the parameter's type. List and record codecs call further codecs, so nested
 * content is read by recursion. Codecs report problems through the FieldContext, while argument
 * mismatches throw and are caught where operations are run.
 */
#pragma once
// Registration of a type's fields and operations, and the readers that load field values from content.
// Include this only where types are registered (the .cpp next to each class).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/FieldValue.h"
#include "engine/reflect/OperationList.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

template <class T>
class TypeBuilder;

// Holds when T has a static reflect that accepts a TypeBuilder of T. Components can satisfy it
// too, which is why the record codec also rules out types derived from Object.
template <class T>
concept Reflectable = requires(TypeBuilder<T>& b) {
    T::reflect(b);
};

// Declared without a body, so registering a field of a type that has no codec fails to compile.
// Enable is the slot where the partial specialisations put their conditions.
template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
bool loadColor(Color& out, const FieldValue& v, FieldContext& ctx);
bool loadOperationList(OperationList& out, const FieldValue& v, FieldContext& ctx);
// A null result has two meanings: content said null, or the lookup failed. ok tells them apart,
// and after a failure the message is already in ctx.
GameObject* loadObjectPath(const FieldValue& v, FieldContext& ctx, bool& ok);
// "a list of 5" for an array, so that a wrong length says what was found.
std::string shapeOf(const FieldValue& v);
// A number that fits the type (a float's finite range, an integer type's range); false says why in ctx.
bool loadNumber(float& out, const FieldValue& v, FieldContext& ctx);
bool loadNumber(double& out, const FieldValue& v, FieldContext& ctx);
// Both bounds are inclusive. The value must already be known to be an integer.
bool loadInteger(int64_t& out, int64_t lowest, int64_t highest, const FieldValue& v, FieldContext& ctx);
template <int N>
bool loadFloats(float* out, const FieldValue& v, FieldContext& ctx) {
    // The length must match exactly: for N = 3, both [1, 2] and [1, 2, 3, 4] are refused.
    if (!v.isArray() || v.size() != N) {
        ctx.fail("expected an array of " + std::to_string(N) + " numbers, got " + shapeOf(v));
        return false;
    }
    for (int i = 0; i < N; ++i) {
        // This test comes before loadNumber, which reads the element as a double and would throw
        // on a string instead of reporting it.
        if (!v[i].isNumber()) {
            ctx.fail("expected numbers in the array, got " + v[i].kind());
            return false;
        }
        // Elements go straight into out, so with N = 3 the list [1, 2, "x"] fails after the first
        // two floats have been changed. Callers that need all or nothing pass a temporary, as the
        // Quat and Color readers do.
        if (!loadNumber(out[i], v[i], ctx)) return false;
    }
    return true;
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static const char* name() { return "bool"; }
    static bool load(bool& out, const FieldValue& v, FieldContext& ctx) {
        if (v.isBool()) return out = v.asBool(), true;
        // The whole numbers 0 and 1 also count as false and true; 2 or 1.0 is refused.
        if (v.isInteger() && (v.asInt() == 0 || v.asInt() == 1)) return out = v.asInt() == 1, true;
        ctx.fail("expected bool, got " + v.kind());
        return false;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* name() { return "int"; }
    static bool load(T& out, const FieldValue& v, FieldContext& ctx) {
        // The test follows how the number is written: 3 passes, but 3.0 is a float to the JSON
        // library and is refused.
        if (!v.isInteger()) {
            ctx.fail(std::string("expected int, got ") + v.kind());
            return false;
        }
        int64_t n = 0;
        // The range is that of the field's own type, so a uint8_t takes 0 to 255 and 256 is
        // reported instead of wrapping. For uint64_t the upper bound is cut to INT64_MAX, because
        // the value travels through an int64_t.
        if (!detail::loadInteger(n, static_cast<int64_t>(std::numeric_limits<T>::lowest()),
                                 static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<T>::max(), INT64_MAX)), v,
                                 ctx))
            return false;
        out = static_cast<T>(n);
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static const char* name() { return "enum"; }
    static bool load(T& out, const FieldValue& v, FieldContext& ctx) {
        if (!v.isInteger()) {
            ctx.fail(std::string("expected an enumeration number, got ") + v.kind());
            return false;
        }
        int64_t n = 0;
        // The check covers the 32-bit range, not the list of enumerators, so code that uses the
        // field can meet a number with no named value.
        if (!detail::loadInteger(n, INT32_MIN, INT32_MAX, v, ctx)) return false;
        out = static_cast<T>(n);
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* name() { return "float"; }
    static bool load(T& out, const FieldValue& v, FieldContext& ctx) {
        // Whole numbers are welcome here, so content may write 2 for 2.0. Other kinds must be
        // stopped before loadNumber, whose conversion would throw on them.
        if (!v.isNumber()) {
            ctx.fail(std::string("expected float, got ") + v.kind());
            return false;
        }
        return detail::loadNumber(out, v, ctx);
    }
};

template <>
struct FieldCodec<std::string> {
    static const char* name() { return "string"; }
    static bool load(std::string& out, const FieldValue& v, FieldContext& ctx) {
        if (!v.isString()) {
            ctx.fail("expected string, got " + v.kind());
            return false;
        }
        out = v.asString();
        return true;
    }
};

template <>
struct FieldCodec<Vec2> {
    static const char* name() { return "vector2"; }
    static bool load(Vec2& out, const FieldValue& v, FieldContext& ctx) {
        // Treats the address of x as the start of a float array, so x and y must stay adjacent
        // floats in declaration order. The Vec3, Vec4 and Quat readers depend on the same layout.
        return detail::loadFloats<2>(&out.x, v, ctx);
    }
};
template <>
struct FieldCodec<Vec3> {
    static const char* name() { return "vector3"; }
    static bool load(Vec3& out, const FieldValue& v, FieldContext& ctx) {
        return detail::loadFloats<3>(&out.x, v, ctx);
    }
};
template <>
struct FieldCodec<Vec4> {
    static const char* name() { return "vector4"; }
    static bool load(Vec4& out, const FieldValue& v, FieldContext& ctx) {
        return detail::loadFloats<4>(&out.x, v, ctx);
    }
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static const char* name() { return "rotation"; }
    static bool load(Quat& out, const FieldValue& v, FieldContext& ctx) {
        Vec3 e;
        // Read into a temporary first, so a bad angle leaves the old rotation in place.
        if (!detail::loadFloats<3>(&e.x, v, ctx)) return false;
        out = math::fromEuler(e);
        return true;
    }
};
template <>
struct FieldCodec<Color> {
    static const char* name() { return "color"; }
    static bool load(Color& out, const FieldValue& v, FieldContext& ctx) { return detail::loadColor(out, v, ctx); }
};

template <>
struct FieldCodec<OperationList> {
    static const char* name() { return "operations"; }
    static bool load(OperationList& out, const FieldValue& v, FieldContext& ctx) {
        return detail::loadOperationList(out, v, ctx);
    }
};

// A scene object by path within the same file; null leaves it empty.
template <>
struct FieldCodec<Ref<GameObject>> {
    static const char* name() { return "object"; }
    static bool load(Ref<GameObject>& out, const FieldValue& v, FieldContext& ctx) {
        bool ok = true;
        GameObject* o = detail::loadObjectPath(v, ctx, ok);
        // Assigned only on success: an explicit null empties the reference, while a bad path keeps
        // what was there.
        if (ok) out = o;
        return ok;
    }
};

// A component by the path of its object: the first component of the field's type on that object.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static const char* name() { return "component"; }
    static bool load(Ref<T>& out, const FieldValue& v, FieldContext& ctx) {
        bool ok = true;
        GameObject* o = detail::loadObjectPath(v, ctx, ok);
        // Must come before the null test below, since a failed lookup also gives null and would
        // otherwise clear the field as if content had asked for it.
        if (!ok) return false;
        if (!o) {
            out.reset();
            return true;
        }
        T* c = o->getComponent<T>();
        if (!c) {
            // The lookup can give null for a type that was not registered, so the message has a
            // general wording to fall back on.
            const TypeInfo* info = TypeRegistry::instance().of<T>();
            ctx.fail("object '" + o->name() + "' has no " +
                     (info ? info->name : std::string("component of that type")));
            return false;
        }
        out = c;
        return true;
    }
};

// A shared asset by name; T names its kind with a static `assetKind`.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static const char* name() { return "asset"; }
    static bool load(std::shared_ptr<T>& out, const FieldValue& v, FieldContext& ctx) {
        if (v.isNull()) {
            out.reset();
            return true;
        }
        if (!v.isString()) {
            ctx.fail("expected an asset name, got " + v.kind());
            return false;
        }
        // The cast gives null both when nothing was found and when the asset found is not a T, so
        // both cases end in the same "unknown" message.
        auto asset = std::dynamic_pointer_cast<T>(ctx.findAsset(T::assetKind, v.asString()));
        if (!asset) {
            ctx.fail(std::string("unknown ") + T::assetKind + " '" + v.asString() + "'");
            return false;
        }
        out = std::move(asset);
        return true;
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static const char* name() { return "list"; }
    static bool load(std::vector<E>& out, const FieldValue& v, FieldContext& ctx) {
        if (!v.isArray()) {
            ctx.fail("expected a list, got " + v.kind());
            return false;
        }
        // Built aside and moved in at the end, so a bad element leaves the old list untouched. The
        // elements are created before they are read, so E needs a default constructor.
        std::vector<E> items(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            // Stops at the first bad element; later ones are not checked or reported.
            if (!FieldCodec<E>::load(items[i], v[i], ctx)) return false;
        }
        out = std::move(items);
        return true;
    }
};

// A plain record (settings blocks and the like) with its own reflect function, written as an object.
template <class T>
struct FieldCodec<T, std::enable_if_t<Reflectable<T> && !std::is_base_of_v<Object, T>>> {
    static const char* name() { return "record"; }
    // Defined at the end of the header, because it needs the complete TypeBuilder.
    static const TypeInfo& info();
    static bool load(T& out, const FieldValue& v, FieldContext& ctx);
};

namespace detail {
// Loads the fields of a JSON object into a record or component, failing on unknown names.
bool loadFields(const TypeInfo& type, void* target, const FieldValue& v, FieldContext& ctx);

template <class A>
struct ArgTraits {
    // Any other parameter type is a record passed inside std::any.
    static constexpr ArgKind kind = ArgKind::Record;
    // Throws for a plain argument such as an int, and any_cast throws std::bad_any_cast when the
    // stored record has a different type.
    static std::decay_t<A> get(const Arg& arg) {
        if (auto* any = std::get_if<std::any>(&arg)) return std::any_cast<std::decay_t<A>>(*any);
        throw std::invalid_argument("operation expects a record argument");
    }
};
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    // Int and float arguments stand in for each other. The cast drops the fraction, so 2.9 gives 2
    // and -2.9 gives -2.
    static int get(const Arg& a) {
        if (auto* v = std::get_if<int>(&a)) return *v;
        if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
        throw std::invalid_argument("operation expects an int argument");
    }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float get(const Arg& a) {
        if (auto* v = std::get_if<float>(&a)) return *v;
        if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
        throw std::invalid_argument("operation expects a float argument");
    }
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    // No number is accepted here, unlike in the field codec for bool, where 0 and 1 will do.
    static bool get(const Arg& a) {
        if (auto* v = std::get_if<bool>(&a)) return *v;
        throw std::invalid_argument("operation expects a bool argument");
    }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static std::string get(const Arg& a) {
        if (auto* v = std::get_if<std::string>(&a)) return *v;
        throw std::invalid_argument("operation expects a string argument");
    }
};
template <>
struct ArgTraits<Ref<GameObject>> {
    static constexpr ArgKind kind = ArgKind::Object;
    static Ref<GameObject> get(const Arg& a) {
        if (auto* v = std::get_if<Ref<GameObject>>(&a)) return *v;
        throw std::invalid_argument("operation expects an object argument");
    }
};
template <>
struct ArgTraits<GameObject*> {
    static constexpr ArgKind kind = ArgKind::Object;
    // Can return null, for instance when content binds null as the argument, so an operation that
    // takes a raw pointer has to expect it.
    static GameObject* get(const Arg& a) { return ArgTraits<Ref<GameObject>>::get(a).get(); }
};
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A designer field; the member may belong to a base class of T.
    template <class M, class C>
    TypeBuilder& field(std::string name, M C::*member) {
        // The type of a pointer to an inherited member names the base class, so C is deduced
        // separately from T and checked here.
        static_assert(std::is_base_of_v<C, T>, "field of another type");
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldCodec<M>::name();
        // The codec's true or false is dropped here. A failure is known to loadFields only through
        // ctx.fail, so a codec that returns false must also have called it.
        f.load = [member](void* target, const FieldValue& v, FieldContext& ctx) {
            FieldCodec<M>::load(self(target).*member, v, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A named operation taking nothing or one argument; its result, if any, is dropped.
    template <class R, class C>
    TypeBuilder& op(std::string name, R (C::*fn)()) {
        // The cast is to a reference, so a receiver that is not a T throws std::bad_cast instead
        // of running the method on the wrong object.
        return addOp(std::move(name), ArgKind::None, [fn](Object& o, const Arg&) { (dynamic_cast<T&>(o).*fn)(); });
    }
    template <class R, class C, class A>
    TypeBuilder& op(std::string name, R (C::*fn)(A)) {
        using Plain = std::decay_t<A>;
        // Decay removes const and reference, so a parameter of const std::string& uses the traits
        // for std::string. The kind is stored beside the caller so that the content loader can
        // check the argument before anything runs.
        return addOp(std::move(name), detail::ArgTraits<Plain>::kind, [fn](Object& o, const Arg& arg) {
            (dynamic_cast<T&>(o).*fn)(detail::ArgTraits<Plain>::get(arg));
        });
    }

    // Fields and operations of a registered base type are found through it.
    template <class B>
    TypeBuilder& base() {
        // The pointer is fetched once, when reflect runs, so B has to be registered before T.
        info_.base = TypeRegistry::instance().of<B>();
        return *this;
    }

    [[nodiscard]] TypeInfo& info() noexcept { return info_; }

private:
    // Field targets are an Object* for scene types and the record itself for plain records.
    static T& self(void* target) {
        // A void pointer must be cast back to the type it was made from. A caller holding a
        // Component* must therefore convert it to Object* before passing it as the target;
        // dynamic_cast then finds T from there.
        if constexpr (std::is_base_of_v<Object, T>)
            return dynamic_cast<T&>(*static_cast<Object*>(target));
        else
            return *static_cast<T*>(target);
    }
    TypeBuilder& addOp(std::string name, ArgKind kind, std::function<void(Object&, const Arg&)> call) {
        info_.operations.push_back({std::move(name), kind, std::move(call)});
        return *this;
    }

    TypeInfo& info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::add(std::string name) {
    bool existed = false;
    TypeInfo& info = insert(std::move(name), std::type_index(typeid(T)), &existed);
    TypeBuilder<T> builder(info);
    // A repeated registration gets the existing table back and stops here, since running reflect
    // again would append every field and operation twice.
    if (existed) return builder;
    // Abstract types and types without a default constructor can still be registered for lookup
    // and as bases, but they get no create function.
    if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    if constexpr (Reflectable<T>) T::reflect(builder);
    return builder;
}

template <class T>
const TypeInfo& FieldCodec<T, std::enable_if_t<Reflectable<T> && !std::is_base_of_v<Object, T>>>::info() {
    // Built once, on first use, and kept apart from the registry. The name comes from typeid, so
    // its spelling depends on the compiler and is no stable key for content.
    static TypeInfo type = [] {
        TypeInfo t;
        t.name = typeid(T).name();
        t.type = std::type_index(typeid(T));
        TypeBuilder<T> b(t);
        T::reflect(b);
        return t;
    }();
    return type;
}

template <class T>
bool FieldCodec<T, std::enable_if_t<Reflectable<T> && !std::is_base_of_v<Object, T>>>::load(T& out, const FieldValue& v,
                                                                                            FieldContext& ctx) {
    // A record is passed by its own address, which matches the plain cast self() makes for types
    // not derived from Object.
    return detail::loadFields(info(), &out, v, ctx);
}

}  // namespace engine

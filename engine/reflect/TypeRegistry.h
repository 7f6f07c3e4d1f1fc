#pragma once
// The reflection registry: every behaviour type registers its designer fields and its named operations
// once, next to its class. Content loading, bound operation lists, scheduled calls by name and calls by
// name on an object all go through it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/reflect/Arg.h"

namespace engine {

class Object;
class Asset;
class Component;
class GameObject;
class FieldValue;

// What a field loader may ask of the content being loaded; implemented by the content loader.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Object at a path inside the file being loaded ("Root/Child/Leaf"), or nullptr.
    virtual GameObject* findObject(std::string_view path) = 0;
    // Shared asset of the given kind by name, or nullptr.
    virtual std::shared_ptr<Asset> findAsset(std::string_view kind, std::string_view name) = 0;
    // Records a content error; the message is completed with file, object and field by the loader.
    virtual void fail(std::string message) = 0;
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    // `target` is the Object* for scene types, and the record itself for plain records.
    std::function<void(void* target, const FieldValue&, FieldContext&)> load;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Object&, const Arg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for records and non-component types
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    [[nodiscard]] const FieldInfo* findField(std::string_view field) const;
    [[nodiscard]] const OperationInfo* findOperation(std::string_view operation) const;
    [[nodiscard]] bool isA(const TypeInfo& other) const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
public:
    [[nodiscard]] static TypeRegistry& instance();

    // Registers T under a name; calls T::reflect(TypeBuilder<T>&) when T has one. Registering the same
    // type again returns the existing entry.
    template <class T>
    TypeBuilder<T> add(std::string name);

    [[nodiscard]] const TypeInfo* find(std::string_view name) const;
    [[nodiscard]] const TypeInfo* find(std::type_index type) const;
    // Every registered type, by name.
    [[nodiscard]] std::vector<const TypeInfo*> all() const;
    template <class T>
    [[nodiscard]] const TypeInfo* of() const {
        return find(std::type_index(typeid(T)));
    }

    // Creates a component of a registered type, with its type info attached.
    [[nodiscard]] std::unique_ptr<Component> create(const TypeInfo& type) const;

    TypeInfo& insert(std::string name, std::type_index type, bool* existed);

private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Calls the named operation on every component of the object that has it; true when one did.
bool sendMessage(GameObject& object, std::string_view operation, const Arg& arg = {});

}  // namespace engine

/*
 * Forwards queries to the JSON value the view points at, so that value must outlive the view. The
 * is...() tests do not throw, while the as...() getters throw the library's type error when it
 * cannot convert the value.
 */
#include "engine/reflect/FieldValue.h"

#include <nlohmann/json.hpp>

namespace engine {

bool FieldValue::isNull() const noexcept { return value_->is_null(); }
bool FieldValue::isBool() const noexcept { return value_->is_boolean(); }
bool FieldValue::isInteger() const noexcept { return value_->is_number_integer(); }
bool FieldValue::isNumber() const noexcept { return value_->is_number(); }
bool FieldValue::isString() const noexcept { return value_->is_string(); }
bool FieldValue::isArray() const noexcept { return value_->is_array(); }
bool FieldValue::isObject() const noexcept { return value_->is_object(); }

bool FieldValue::asBool() const { return value_->get<bool>(); }
std::int64_t FieldValue::asInt() const { return value_->get<std::int64_t>(); }
double FieldValue::asDouble() const { return value_->get<double>(); }
std::string FieldValue::asString() const { return value_->get<std::string>(); }
// The library's own size() gives 1 for a string or a number, so the array test keeps those at 0.
std::size_t FieldValue::size() const noexcept { return value_->is_array() ? value_->size() : 0; }
// at() throws for an index past the end.
FieldValue FieldValue::operator[](std::size_t index) const { return FieldValue(value_->at(index)); }
std::string FieldValue::kind() const { return detail::jsonKind(*value_); }

}  // namespace engine

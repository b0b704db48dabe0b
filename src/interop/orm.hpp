// The little of SQLAlchemy that the tables need: mappings, conditions and units of work.
//
// SQLAlchemy's classes are found under their own names in the module, which must import them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <span>
#include <utility>

#include "interop/errors.hpp"
#include "interop/module.hpp"
#include "interop/value.hpp"

namespace tarvo::orm {

// Mappings

enum class Rule : std::uint8_t { kNullable, kRequired, kPrimaryKey };

struct Column {
  const char* name = nullptr;
  const char* type = nullptr;
  Rule rule = Rule::kNullable;
  /// The path of the mapped attribute that a foreign key points at.
  const char* references = nullptr;
};

/// Binds `Base`, a declarative base of the module's own, and the record class `name` on it.
void declare(const char* name, const Value& table_name, std::span<const Column> columns);

/// A table in a registry of its own; `holder` gets `__tablename__` and `metadata`.
Value define_table(const py::Class& holder, const Value& table_name,
                   std::span<const Column> columns);

/// Lets the constructor take a row's column names as keywords.
void accept_column_names(const py::Class& record);

/// A plain class whose constructor takes the columns' values, each None by default.
template <std::size_t Count>
py::Class record_class(const char* qualified_name, const std::array<Column, Count>& columns) {
  py::Class record(qualified_name);
  [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    record.method(
        "__init__",
        [columns](const Value& self, const decltype((void)Index, Value())&... fields) {
          (self.set_attr(columns[Index].name, fields), ...);
        },
        py::param(columns[Index].name, py::none())...);
  }(std::make_index_sequence<Count>());
  accept_column_names(record);
  return record;
}

// Queries. A condition is an SQL expression, so it cannot be written with C++'s comparisons.

Value equal(const Value& column, const Value& value);
Value greater(const Value& column, const Value& value);

/// `query` narrowed by each condition in turn.
Value where(Value query, std::initializer_list<Value> conditions);

/// Runs a statement whose `:names` are bound from `parameters`.
Value execute(const Value& session, const char* statement, const Value& parameters);

// Units of work

inline constexpr py::Global new_manager{"ZrSessionManager"};

/// Runs `work` on the session that entering a new manager yields. Leaving the block commits.
template <class Work>
Value in_session(Work work, std::source_location place = std::source_location::current()) {
  return py::with(
      new_manager(), [&](const Value& entered) { return work(entered.attr("session")); }, place);
}

/// The same on the session that `manager` itself carries while it is entered.
template <class Work>
Value in_session_of(const Value& manager, Work work,
                    std::source_location place = std::source_location::current()) {
  return py::with(manager, [&](const Value&) { return work(manager.attr("session")); }, place);
}

}  // namespace tarvo::orm

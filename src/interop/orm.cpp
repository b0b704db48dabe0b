#include "interop/orm.hpp"

namespace tarvo::orm {
namespace {

Value make_column(const Column& column) {
  const Value arguments = py::list({column.name, py::global(column.type)});
  if (column.references != nullptr) {
    arguments.call("append", py::global("ForeignKey")(py::global(column.references)));
  }
  const Value options = py::dict();
  if (column.rule == Rule::kPrimaryKey) options.set("primary_key", true);
  if (column.rule == Rule::kRequired) options.set("nullable", false);
  return py::global("Column").apply(arguments, options);
}

Value condition(const Value& column, const Value& value, int operation) {
  return Value::from(PyObject_RichCompare, column.ptr(), value.ptr(), operation);
}

}  // namespace

void declare(const char* name, const Value& table_name, std::span<const Column> columns) {
  py::set_global("Base", py::global("declarative_base")());
  const Value members = py::dict({{"__tablename__", table_name}});
  for (const Column& column : columns) members.set(column.name, make_column(column));
  py::Class(name, py::global("Base"), members).publish();
}

Value define_table(const py::Class& holder, const Value& table_name,
                   std::span<const Column> columns) {
  const Value metadata = py::global("MetaData")();
  holder.type().set_attr("__tablename__", table_name);
  holder.type().set_attr("metadata", metadata);
  const Value arguments = py::list({table_name, metadata});
  for (const Column& column : columns) arguments.call("append", make_column(column));
  return py::global("Table").apply(arguments, py::dict());
}

void accept_column_names(const py::Class& record) {
  // Those are of a subclass of `str`, and nanobind matches only a plain one to a parameter.
  const Value construct = record.type().attr("__init__");
  record.method("__init__", [construct](const Value& self, const py::nb::args& values,
                                        const py::nb::kwargs& named) {
    const Value keywords = py::dict();
    for (const auto [name, value] : named) keywords.set(py::to_text(name), value);
    construct.apply(py::list({self}) + py::to_list(values), keywords);
  });
}

Value equal(const Value& column, const Value& value) { return condition(column, value, Py_EQ); }
Value greater(const Value& column, const Value& value) { return condition(column, value, Py_GT); }

Value where(Value query, std::initializer_list<Value> conditions) {
  for (const Value& each : conditions) query = query.call("filter", each);
  return query;
}

Value execute(const Value& session, const char* statement, const Value& parameters) {
  // Bound to the statement, a value gets its SQL type, and so the form that a column of it has.
  const Value bind = py::load("sqlalchemy", "text")(statement).attr("bindparams");
  return session.call("execute", bind.apply(py::list(), parameters));
}

}  // namespace tarvo::orm

// Checks of a record's numeric fields for table-driven tests: a row lists what a step must leave in which field,
// as a value, a range, or a change from the record it started from. The test names its fields with its own enum
// and reads them with its own valueOf and nameOf.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq::test
{

/// A field in [low, high]; a delta check compares its change from the start record instead.
template <class Field> struct FieldCheck
{
    Field field;
    float low;
    float high;
    bool delta = false;
};

inline constexpr float kFieldTolerance = 1e-4f;

template <class Field> FieldCheck<Field> eq(Field field, float value)
{
    return {field, value - kFieldTolerance, value + kFieldTolerance};
}

template <class Field> FieldCheck<Field> in(Field field, float low, float high)
{
    return {field, low - kFieldTolerance, high + kFieldTolerance};
}

template <class Field> FieldCheck<Field> changed(Field field, float by)
{
    return {field, by - kFieldTolerance, by + kFieldTolerance, true};
}

template <class Field> FieldCheck<Field> changedIn(Field field, float low, float high)
{
    return {field, low - kFieldTolerance, high + kFieldTolerance, true};
}

/// Expects every check to hold for `now`, started from `start`; a failure names `where`, the field and the value.
template <class Record, class Field, class ValueOf, class NameOf>
void expectFieldChecks(const Record& now, const Record& start, const std::vector<FieldCheck<Field>>& checks,
                       const std::string& where, ValueOf valueOf, NameOf nameOf)
{
    for (const FieldCheck<Field>& check : checks)
    {
        const float value = valueOf(now, check.field) - (check.delta ? valueOf(start, check.field) : 0.0f);
        EXPECT_TRUE(value >= check.low && value <= check.high)
            << where << ": " << nameOf(check.field) << (check.delta ? " changed by " : " = ") << value << ", expected "
            << check.low + kFieldTolerance << ".." << check.high - kFieldTolerance;
    }
}

} // namespace zq::test

/*
 * Defines the tagged value that holds an integer, a real or a boolean, and the numbers that name
 * operations on such values. The tag tells which union member is meant: d for CV_REAL, i for
 * CV_INTEGER and CV_BOOLEAN. Unary codes run from 1 to 5 and binary ones from 6 to 30, so the two
 * ranges never overlap.
 */
#pragma once

#include <cstdint>

// Value tags.
const int CV_NONE = 0;      // not given a value yet
const int CV_INTEGER = 1;
const int CV_REAL = 2;
const int CV_BOOLEAN = 3;   // the integer member, 1 or 0

struct CalcValue {
    int tag = CV_NONE;
    union {
        int32_t i;
        double d;
    };
    CalcValue() : d(0.0) {}

    // These three set the tag and its matching member together, so the two cannot disagree.
    static CalcValue Integer(int32_t v) { CalcValue r; r.tag = CV_INTEGER; r.i = v; return r; }
    static CalcValue Real(double v)     { CalcValue r; r.tag = CV_REAL; r.d = v; return r; }
    static CalcValue Boolean(bool v)    { CalcValue r; r.tag = CV_BOOLEAN; r.i = v ? 1 : 0; return r; }
};

// Unary operation codes.
const int UOP_REAL_PLUS = 1;
const int UOP_INT_PLUS = 2;
const int UOP_NOT = 3;
const int UOP_INT_NEG = 4;
const int UOP_REAL_NEG = 5;

// Binary operation codes; the engine's own numbering, not token codes.
const int OP_INT_MUL = 6;
const int OP_INT_DIV = 7;
const int OP_INT_ADD = 8;
const int OP_INT_SUB = 9;
const int OP_INT_EQ = 10;
const int OP_INT_NE = 11;
const int OP_INT_LT = 12;
const int OP_INT_LE = 13;
const int OP_INT_GT = 14;
const int OP_INT_GE = 15;
const int OP_REAL_MUL = 16;
const int OP_REAL_DIV = 17;
const int OP_REAL_ADD = 18;
const int OP_REAL_SUB = 19;
const int OP_REAL_EQ = 20;
const int OP_REAL_NE = 21;
const int OP_REAL_LT = 22;
const int OP_REAL_LE = 23;
const int OP_REAL_GT = 24;
const int OP_REAL_GE = 25;
const int OP_REAL_NEAR = 26;
const int OP_INT_MOD = 27;
const int OP_AND = 28;
const int OP_OR = 29;
const int OP_TO_REAL = 30;

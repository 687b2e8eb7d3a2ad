// The standard atomic weight of each element of the element table, for a formula's mass.
#pragma once

#include "formula/element_table.hpp"

namespace refcif {

// By ElementTable position (ATOMIC_WEIGHTS[position - 1]): IUPAC's standard atomic weights
// abridged to five significant figures, its table of 2021. An element whose weight is an interval
// (H, Li, B, C, N, O, Mg, Si, S, Cl, Ar, Br, Tl, Pb) has the table's one conventional value; an
// element without a stable isotope the mass number of its longest-lived isotope, as the table
// gives it in brackets (Tc 97, Pm 145, Po 209 ...); Th, Pa and U their standard weights. D and T,
// elements here, have the masses of deuterium and tritium to five figures (2.0141, 3.0160); Ku is
// rutherfordium (267) and Lw lawrencium (266).
inline constexpr double ATOMIC_WEIGHTS[ElementTable::SIZE] = {
    227,    107.87, 26.982, 243,    39.95,  74.922, 210,    196.97, 10.81,  137.33,  //   1- 10
    9.0122, 208.98, 247,    79.904, 12.011, 40.078, 112.41, 140.12, 251,    35.45,   //  11- 20
    247,    58.933, 51.996, 132.91, 63.546, 2.0141, 162.50, 167.26, 252,    151.96,  //  21- 30
    18.998, 55.845, 257,    223,    69.723, 157.25, 72.630, 1.0080, 4.0026, 178.49,  //  31- 40
    200.59, 164.93, 126.90, 114.82, 192.22, 39.098, 83.798, 267,    138.91, 6.94,    //  41- 50
    174.97, 266,    258,    24.305, 54.938, 95.95,  14.007, 22.990, 92.906, 144.24,  //  51- 60
    20.180, 58.693, 259,    237,    15.999, 190.23, 30.974, 231.04, 207.2,  106.42,  //  61- 70
    145,    209,    140.91, 195.08, 244,    226,    85.468, 186.21, 102.91, 222,     //  71- 80
    101.07, 32.06,  121.76, 44.956, 78.971, 28.085, 150.36, 118.71, 87.62,  3.0160,  //  81- 90
    180.95, 158.93, 97,     127.60, 232.04, 47.867, 204.38, 168.93, 238.03, 50.942,  //  91-100
    183.84, 131.29, 88.906, 173.05, 65.38,  91.224,                                  // 101-106
};

// The weight of the element at `position` (1 to ElementTable::SIZE).
constexpr double atomic_weight(int position) { return ATOMIC_WEIGHTS[position - 1]; }

static_assert(ElementTable::symbol(15) == "C " && atomic_weight(15) == 12.011);
static_assert(ElementTable::symbol(65) == "O " && atomic_weight(65) == 15.999);
static_assert(ElementTable::symbol(58) == "NA" && atomic_weight(58) == 22.990);
static_assert(ElementTable::symbol(101) == "W " && atomic_weight(101) == 183.84);
static_assert(ElementTable::symbol(106) == "ZR" && atomic_weight(106) == 91.224);

}  // namespace refcif

// A header of a program outside src/, found from the source root.
#pragma once

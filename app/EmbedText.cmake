# Writes a C++ file that holds the text of INPUT as the string SYMBOL, so the
# program carries its resources inside it.
file(READ "${INPUT}" text)
set(delimiter "resource")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; edit that file instead.\n")
file(APPEND "${OUTPUT}" "extern const char ${SYMBOL}[];\n")
file(APPEND "${OUTPUT}" "const char ${SYMBOL}[] = R\"${delimiter}(${text})${delimiter}\";\n")

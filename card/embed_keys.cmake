# Turns the default key file into a C++ source, so the library and the installed file cannot drift.
# Run as: cmake -DIN=default.keys -DOUT=default_keys_text.cpp -P embed_keys.cmake
file(READ "${IN}" text)
file(WRITE "${OUT}.tmp"
    "// Generated from default.keys at build time; edit that file instead.\n"
    "#include \"card/key_list.h\"\n\n"
    "namespace cardrw::card {\n\n"
    "std::string_view DefaultKeysText() {\n"
    "    return R\"cardrw_keys(${text})cardrw_keys\";\n"
    "}\n\n"
    "} // namespace cardrw::card\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")

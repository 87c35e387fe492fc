# The Debian package, made by CPack from the install rules: cmake --workflow --preset package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Les développeurs de Morvane")
set(CPACK_PACKAGE_CONTACT "Les développeurs de Morvane <morvane@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recherche des codes CIM-10 et CDAM par mots-clés")
# Debian's long description: lines under 80 columns, an empty line between paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Morvane aide les codeurs médicaux à trouver les codes de diagnostic"
    "(CIM-10) et d'acte (CDAM) par mots-clés dans un fichier de référence,"
    "CIM10.TXT. On tape un ou plusieurs mots, entiers ou en partie, avec leurs"
    "accents : chaque ligne du fichier qui les contient tous est listée, les"
    "diagnostics d'un côté, les actes de l'autre, et un clic montre le libellé"
    "entier."
    ""
    "Le paquet fournit la fenêtre (morvane), la recherche en ligne de commande"
    "(morvane-find) et la commande morvane-import, qui fait CIM10.TXT à partir"
    "des fichiers que l'ATIH publie chaque année : le fichier de la CIM-10 FR"
    "de son kit de nomenclature et le classeur de la CCAM descriptive à usage"
    "PMSI."
    ""
    "Le fichier de référence n'est pas fourni : placez CIM10.TXT dans"
    "~/.local/share/morvane/ ou, pour tous les utilisateurs, dans"
    "/usr/share/morvane/ ou /usr/local/share/morvane/. La fenêtre et"
    "morvane-find n'écrivent rien sur le disque.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font the window is laid out with where MS Sans Serif is missing, and Qt's own texts in
# French (the edit menus of the query box and of the F2 editor).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

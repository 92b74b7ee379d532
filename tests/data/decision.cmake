# The decision and its notice text against the real application server: on a
# fresh SQLite file, and the same cases on the PostgreSQL server of the run.
foreach(name tst_Procesar tst_ArmarCorreo)
  add_executable(${name} ${name}.cpp DecisionFixture.h DecisionFixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/data/ServerFixture.h ${CMAKE_SOURCE_DIR}/tests/data/ServerFixture.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/data)
  target_link_libraries(${name} PRIVATE zelvano_data zelvano_ui VZelvanoServer Qt6::Sql Qt6::Test)
  add_test(NAME decision.${name}.sqlite COMMAND ${name})
  add_test(NAME decision.${name}.postgres COMMAND ${name})
  set_tests_properties(decision.${name}.sqlite PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  set_tests_properties(decision.${name}.postgres PROPERTIES
    ENVIRONMENT "ZELVANO_DATA_DATABASE=postgres;QT_QPA_PLATFORM=offscreen")
  zelvano_requires_postgres(decision.${name}.postgres)
endforeach()

set(name tst_TServerTransaction)
add_executable(${name} ${name}.cpp
  ${CMAKE_SOURCE_DIR}/tests/data/ServerFixture.h ${CMAKE_SOURCE_DIR}/tests/data/ServerFixture.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/data)
target_link_libraries(${name} PRIVATE zelvano_data VZelvanoServer Qt6::Test)
add_test(NAME decision.${name}.sqlite COMMAND ${name})
add_test(NAME decision.${name}.postgres COMMAND ${name})
set_tests_properties(decision.${name}.postgres PROPERTIES
  ENVIRONMENT ZELVANO_DATA_DATABASE=postgres)
zelvano_requires_postgres(decision.${name}.postgres)

set(name tst_StatementArray)
add_executable(${name} ${name}.cpp)
target_link_libraries(${name} PRIVATE zelvano_data Qt6::Test)
add_test(NAME decision.${name} COMMAND ${name})

zelvano_label_unit_tests()

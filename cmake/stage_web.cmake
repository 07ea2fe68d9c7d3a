# build/stage/_internal/web: the page client and the front-end packages it loads,
# copied from web/ and node_modules so the program runs offline.
set(KESTROVA_WEB_STAGE ${KESTROVA_STAGE}/_internal/web)
set(node ${PROJECT_SOURCE_DIR}/node_modules)

set(web_copies
  "${PROJECT_SOURCE_DIR}/web/client.js|client.js"
  "${PROJECT_SOURCE_DIR}/web/page.html|page.html"
  "${node}/vue/dist/vue.global.prod.js|vue/vue.global.prod.js"
  "${node}/quasar/dist/quasar.umd.prod.js|quasar/quasar.umd.prod.js"
  "${node}/quasar/dist/quasar.prod.css|quasar/quasar.prod.css"
  "${node}/quasar/dist/lang/ru.umd.prod.js|quasar/lang/ru.umd.prod.js"
  "${node}/@quasar/extras/material-icons/material-icons.css|material-icons/material-icons.css"
  "${node}/dompurify/dist/purify.es.mjs|dompurify/purify.es.mjs"
)
file(GLOB web_css CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.css)
foreach(css ${web_css})
  get_filename_component(name ${css} NAME)
  list(APPEND web_copies "${css}|${name}")
endforeach()
file(GLOB icon_fonts ${node}/@quasar/extras/material-icons/web-font/*.woff2)
foreach(font ${icon_fonts})
  get_filename_component(name ${font} NAME)
  list(APPEND web_copies "${font}|material-icons/web-font/${name}")
endforeach()
if(NOT EXISTS ${node}/quasar/dist/quasar.umd.prod.js OR NOT icon_fonts)
  message(WARNING "node_modules lacks the page client's packages: run scripts/install-deps")
endif()

set(web_outputs)
foreach(copy ${web_copies})
  string(REPLACE "|" ";" pair "${copy}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${KESTROVA_WEB_STAGE}/${to}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${KESTROVA_WEB_STAGE}/${to}
    DEPENDS ${from}
    VERBATIM)
  list(APPEND web_outputs ${KESTROVA_WEB_STAGE}/${to})
endforeach()
add_custom_target(stage_web DEPENDS ${web_outputs})
add_dependencies(stage stage_web)
